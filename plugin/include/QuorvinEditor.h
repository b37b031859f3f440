#pragma once
// The plug-in's window: views built by name through the view factory, showing the
// plug-in's state as sub-images of picture maps and turning clicks and menu choices into
// calls on the plug-in. It listens to all of its controls and is the plug-in's editor
// link, so every state change of the plug-in ends in one of its refreshes.
//
// GUI thread only (the thread that created the plug-in). Open, close, idle and the
// changes made here take the plug-in's state lock; nothing here waits on the network
// with it held. Every operation does nothing while the editor is closed.
#include <array>
#include <cstdint>

#include "QuorvinBuild.h"
#include "QuorvinEditorLink.h"
#include "vst/AEffGUIEditor.h"
#include "vstgui/CControlListener.h"
#include "vstgui/CQuorvinServerMenu.h"
#include "win/window.h"

class Quorvin;

namespace VSTGUI {
class CMenuMap;
class CMovieMap;
class COptionMenu2;
class CTextEdit;
class CTextLabel;
class CView;
class CViewContainer;
}  // namespace VSTGUI

class QuorvinEditor : public AEffGUIEditor, public VSTGUI::CControlListener, public QuorvinEditorLink {
 public:
  static constexpr int kWidth = 750;
  static constexpr int kHeight = 534;

  // Every view the editor may hold, in the order of their names in kEditorViewNames.
  enum ViewId {
    kLaunchButton,
    kMultiBankLabel,
    kMultiBankMenu,
    kMultiPatchLabel,
    kMultiPatchMenu,
    kSingleBankLabel,
    kSingleBankMenu,
    kSinglePatchLabel,
    kSinglePatchMenu,
    kRefreshButton,
    kConnectedToLabel,
    kConnectedToMenu,
    kLatencyLabel,
    kLatencyMenu,
    kBufferSizeMismatchLabel,
    kSampleRateMismatchLabel,
    kAudioDropoutsLabel,
    kLed1,
    kLed2,
    kLed3,
    kAudioDropoutsButton,
    kSendMidiTo,
    kAudioIconIn,
    kMidiDestination,
    kChannelMenuButton,
    kChannelMenu,
    kToControl,
    kSourceFx,
    kRoutingMenuButton,
    kRoutingMenu,
    kRoutingMenu2,
    kLeftSide,
    kTopLeft,
    kTopMid,
    kTopRight,
    kTopRightButton,
    kBottom,
    kAudio,
    kReceiveAudioFrom,
    kAudioChannel,
    kEnableAudio,
    kEnableAudioButton,
    kLogoButton,
    kAboutBox,
    kAboutBoxButton,
    kAboutBoxVersion,
    kManualIP,
    kManualIPCancelButton,
    kManualIPOKButton,
    kManualIPTextEdit,
    kViewCount
  };
  static constexpr const auto& kViewNames = kEditorViewNames;

  explicit QuorvinEditor(Quorvin& plugin);
  ~QuorvinEditor() override;

  // --- Editor bases ---
  bool open(void* systemWindow) override;
  void close() override;
  bool isOpen() override { return opened; }
  // The base's idle, the work other threads left for this one, then the dropout light.
  void idle() override;

  // --- QuorvinEditorLink ---
  void refreshAll() override;
  void refreshControls() override;
  void refreshUnitMenu() override;
  void refreshLatencyMenu() override;
  void rebuildLatencyMenu() override;
  void refreshBufferSizeLed() override;
  void refreshSampleRateLed() override;
  void refreshMultiBankMenu() override;
  void refreshMultiPatchMenu() override;
  void refreshSingleBankMenu() override;
  void refreshSinglePatchMenu() override;

  void refreshDropoutLed();
  // The unit menu's caption and the lights that say whether the unit's audio plays.
  void refreshReplies();
  void refreshLeds();
  void refreshPatchMenus();
  void setWaitCursor(bool wait);

  // --- CControlListener ---
  void valueChanged(VSTGUI::CDrawContext* context, VSTGUI::CControl* control) override;

  // Starts the remote-control program for the unit at `addressText`; the name is not used.
  void launchRemote(const char* unitName, const char* addressText);

  // What the manual-address box says about the text refused last ("" when nothing).
  const char* addressErrorShown() const;
  // The notice the window shows now, such as why the remote-control program did not
  // start ("" when none).
  const char* noticeShown() const;

  // The view of that name while open, else null.
  VSTGUI::CView* view(ViewId id) const { return views[static_cast<std::size_t>(id)]; }

 private:
  // What the unit menu reads of this editor's plug-in.
  class ServerSource : public VSTGUI::QuorvinServerSource {
   public:
    explicit ServerSource(Quorvin& plugin) : plugin(plugin) {}
    bool hasManualAddress() const override;
    std::uint32_t getManualAddress() const override;
    std::uint32_t getNumberOfServers() const override;
    void getServerName(std::int16_t index, char* buffer, std::int16_t length) const override;

   private:
    Quorvin& plugin;
  };

  bool buildViews();
  void releaseViews();
  void initControls();
  void writeLatencyEntries();

  VSTGUI::CMovieMap* map(ViewId id) const;
  VSTGUI::CMenuMap* popup(ViewId id) const;
  VSTGUI::COptionMenu2* menu(ViewId id) const;
  VSTGUI::CTextEdit* text(ViewId id) const;
  VSTGUI::CViewContainer* box(ViewId id) const;
  // Shows sub-image `index` of a picture map, marking it for redraw when it changes.
  void show(ViewId id, int index);
  void setMouse(ViewId id, bool enabled);

  // The patch menus, multi or single.
  void fillBankMenu(bool single);
  void fillPatchMenu(bool single);
  // The about box or the manual-address box as the frame's modal view, or gone again.
  void showBox(ViewId id);
  void hideBox(ViewId id);
  void acceptManualAddress();
  // The line under the address field that says why a text was refused; "" clears it.
  void showAddressError(const char* text);
  // A line over the window that says what a button could not do; "" takes it away. It
  // holds nothing up: the next action in the window takes it away too.
  void showNotice(const char* text);
  // Shows, or takes away, the notice that says what to change for sound to come.
  void refreshAdvice();
  // Tells the host about parameters that an editor action changed.
  void reportParameters(const std::array<float, 3>& before);
  void dispatch(VSTGUI::CControl* control);

  Quorvin& plugin;
  ServerSource servers;
  std::array<VSTGUI::CView*, kViewCount> views{};
  // The text the manual-address box showed when it opened.
  char manualTextShown[256] = {};
  // Made by the editor inside the manual-address box, which owns it.
  VSTGUI::CTextLabel* addressError = nullptr;
  // Kept by the editor, in the frame only while shown.
  VSTGUI::CTextLabel* notice = nullptr;
  // The notice that says what to change for sound to come as last made, a line for each
  // change; "" for none.
  char adviceNotice[384] = {};
  // The dropouts the advice was last made for.
  bool adviceDropouts = false;
  bool opened = false;
  win::HCURSOR savedCursor = nullptr;
};
