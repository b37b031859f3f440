// The editor's life: building its views from the view table, the first filling of its
// controls, idle and closing.
#include "QuorvinEditor.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "EditorNotice.h"
#include "Quorvin.h"
#include "QuorvinServerList.h"
#include "ViewFactory.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/CHotSpotButton.h"
#include "vstgui/CMenuMap.h"
#include "vstgui/CMovieMap.h"
#include "vstgui/COptionMenu2.h"
#include "vstgui/CTextEdit.h"
#include "vstgui/CTextLabel.h"
#include "vstgui/CViewContainer.h"

using namespace VSTGUI;

namespace {

constexpr CColor kTextColour{10, 13, 63, 192};
// The right end of a menu box where its picture draws the arrow.
constexpr std::int32_t kMenuArrowRoom = 22;
constexpr CColor kErrorColour{176, 0, 0, 255};
// Under the address field, above the box's buttons.
CRect AddressErrorPlace() { return CRect(6, 56, 214, 75); }
// Under the button that opens the remote-control program, over what lies beneath.
CRect NoticePlace() { return CRect(10, 118, 740, 140); }
constexpr CColor kNoticeBack{255, 247, 214, 255};
constexpr const char* kVersionText = "Version 1.3.20090817";

// Views that stay out of the frame until they are shown.
bool KeptAside(QuorvinEditor::ViewId id) {
  return id == QuorvinEditor::kChannelMenu || id == QuorvinEditor::kRoutingMenu || id == QuorvinEditor::kRoutingMenu2 ||
         id == QuorvinEditor::kAboutBox;
}

// The box a view goes into, or kViewCount for the frame.
QuorvinEditor::ViewId ContainerOf(QuorvinEditor::ViewId id) {
  switch (id) {
    case QuorvinEditor::kAboutBoxButton:
    case QuorvinEditor::kAboutBoxVersion:
      return QuorvinEditor::kAboutBox;
    case QuorvinEditor::kManualIPCancelButton:
    case QuorvinEditor::kManualIPOKButton:
    case QuorvinEditor::kManualIPTextEdit:
      return QuorvinEditor::kManualIP;
    default:
      return QuorvinEditor::kViewCount;
  }
}

// The ids follow the names.
constexpr bool ViewIdNamed(QuorvinEditor::ViewId id, std::string_view name) {
  return QuorvinEditor::kViewNames[id] == name;
}
static_assert(std::size(QuorvinEditor::kViewNames) == QuorvinEditor::kViewCount);
static_assert(ViewIdNamed(QuorvinEditor::kLaunchButton, "launchButton") &&
              ViewIdNamed(QuorvinEditor::kAudioIconIn, "audioIconIn") &&
              ViewIdNamed(QuorvinEditor::kRoutingMenu, "routingMenu") &&
              ViewIdNamed(QuorvinEditor::kManualIPTextEdit, "manualIPTextEdit"));

}  // namespace

QuorvinEditorParts CreateQuorvinEditor(Quorvin& plugin) {
  auto* editor = new (std::nothrow) QuorvinEditor(plugin);
  if (!editor) throw std::runtime_error("Failed to create Editor");
  return {editor, editor};
}

QuorvinEditor::QuorvinEditor(Quorvin& plugin) : AEffGUIEditor(&plugin), plugin(plugin), servers(plugin) {
  rect.top = 0;
  rect.left = 0;
  rect.bottom = kHeight;
  rect.right = kWidth;
}

QuorvinEditor::~QuorvinEditor() {
  // The plug-in is being destroyed around this editor: its state is gone, only the views
  // are left to release.
  if (opened) releaseViews();
  opened = false;
  if (ViewFactory* factory = ViewFactory::find(); factory && factory->getEditor() == this) factory->setEditor(nullptr);
}

// --- The server source of the unit menu ---

bool QuorvinEditor::ServerSource::hasManualAddress() const { return plugin.hasManualAddress(); }
std::uint32_t QuorvinEditor::ServerSource::getManualAddress() const { return plugin.getManualAddress(); }
std::uint32_t QuorvinEditor::ServerSource::getNumberOfServers() const {
  return QuorvinServerList::GetNumberOfServers();
}
void QuorvinEditor::ServerSource::getServerName(std::int16_t index, char* buffer, std::int16_t length) const {
  QuorvinServerList::GetServerName(index, buffer, length);
  // The chosen unit's name at another address: named with it, so the person sees who it is.
  const std::uint32_t namesake = plugin.namesakeAddress(index);
  if (namesake == 0 || length <= 0 || buffer[0] == 0) return;
  const std::size_t used = std::strlen(buffer);
  std::snprintf(buffer + used, static_cast<std::size_t>(length) - used, " (%u.%u.%u.%u)", namesake >> 24,
                (namesake >> 16) & 0xFFu, (namesake >> 8) & 0xFFu, namesake & 0xFFu);
}

// --- Views ---

CMovieMap* QuorvinEditor::map(ViewId id) const { return dynamic_cast<CMovieMap*>(view(id)); }
CMenuMap* QuorvinEditor::popup(ViewId id) const { return dynamic_cast<CMenuMap*>(view(id)); }
COptionMenu2* QuorvinEditor::menu(ViewId id) const { return dynamic_cast<COptionMenu2*>(view(id)); }
CTextEdit* QuorvinEditor::text(ViewId id) const { return dynamic_cast<CTextEdit*>(view(id)); }
CViewContainer* QuorvinEditor::box(ViewId id) const { return dynamic_cast<CViewContainer*>(view(id)); }

bool QuorvinEditor::buildViews() {
  CView* made = ViewFactoryCreateView("frame");
  frame = dynamic_cast<CFrame*>(made);
  if (!frame) {
    if (made) made->forget();
    return false;
  }
  // A frame without its window (no display, a dead parent) shows nothing.
  if (!frame->getSystemWindow()) return false;

  for (int i = 0; i < kViewCount; ++i) {
    const char* name = kViewNames[i];
    if (std::strcmp(name, kBuild.editorViewLeftOut) == 0) continue;
    const auto id = static_cast<ViewId>(i);
    CView* created = ViewFactoryCreateView(name);
    if (!created) return false;
    if (KeptAside(id)) {
      views[static_cast<std::size_t>(id)] = created;
      continue;
    }
    const ViewId container = ContainerOf(id);
    CViewContainer* into = container == kViewCount ? frame : box(container);
    if (!into) {
      created->forget();
      return false;
    }
    into->addView(created);
    views[static_cast<std::size_t>(id)] = created;
  }
  // The manual-address box is put together inside the frame, then kept aside until asked for.
  if (CViewContainer* manual = box(kManualIP)) {
    addressError = new CTextLabel(AddressErrorPlace(), "", nullptr, kNoFrame);
    addressError->setTransparency(true);
    addressError->setFont(kFontSmall);
    addressError->setFontColor(kErrorColour);
    addressError->setMouseEnabled(false);
    manual->addView(addressError);
    frame->removeView(manual, false);
  }
  notice = new EditorNotice(NoticePlace(), [this] { showNotice(""); });
  notice->setFont(kFontSmall);
  notice->setFontColor(kTextColour);
  notice->setBackColor(kNoticeBack);
  notice->setFrameColor(kTextColour);
  return true;
}

void QuorvinEditor::releaseViews() {
  for (ViewId id : {kChannelMenu, kRoutingMenu, kRoutingMenu2}) {
    CMenuMap* menuMap = popup(id);
    if (!menuMap) continue;
    if (frame && frame->isChild(menuMap)) menuMap->closePopup();
    menuMap->forget();
  }
  if (frame) {
    for (ViewId id : {kAboutBox, kManualIP}) hideBox(id);
  }
  for (CView* kept : {view(kSourceFx), view(kAboutBox), view(kManualIP), static_cast<CView*>(notice)}) {
    if (kept && !(frame && frame->isChild(kept))) kept->forget();
  }
  if (frame) frame->forget();
  frame = nullptr;
  views.fill(nullptr);
  addressError = nullptr;
  notice = nullptr;
}

bool QuorvinEditor::open(void* systemWindow) {
  auto lock = plugin.lockState();
  if (opened) close();
  AEffEditor::open(systemWindow);
  ViewFactorySetSystemWindow(systemWindow);
  ViewFactorySetEditor(this);
  if (!dynamic_cast<Quorvin*>(effect) || !buildViews()) {
    // Nothing half-built stays in the host's window.
    releaseViews();
    AEffEditor::close();
    return false;
  }
  opened = true;
  initControls();
  return true;
}

void QuorvinEditor::close() {
  auto lock = plugin.lockState();
  if (!opened) return;
  opened = false;
  releaseViews();
  AEffEditor::close();
}

void QuorvinEditor::idle() {
  if (!opened || inIdleStuff) return;
  auto lock = plugin.lockState();
  AEffGUIEditor::idle();
  // Changes made on other threads show now.
  plugin.runDeferredWork();
  refreshDropoutLed();
  refreshReplies();
}

void QuorvinEditor::writeLatencyEntries() {
  COptionMenu2* latency = menu(kLatencyMenu);
  if (!latency) return;
  latency->removeAllEntry();
  const float rate = plugin.getSampleRate();
  for (int i = 1; i <= 8; ++i) {
    // The delay the person gets: blocks of the frames processed, as the host is told.
    const int samples = Quorvin::delayOf(2 * i, plugin.getProcessedFrames());
    const double ms = rate > 0.0f ? samples / static_cast<double>(rate) * 1000.0 : 0.0;
    char entry[64];
    std::snprintf(entry, sizeof entry, "%d Samples (%.2f msec.)", samples, ms);
    latency->addEntry(entry);
  }
}

void QuorvinEditor::initControls() {
  for (ViewId id : {kMultiBankMenu, kMultiPatchMenu, kSingleBankMenu, kSinglePatchMenu, kConnectedToMenu, kLatencyMenu})
    if (auto* display = dynamic_cast<CParamDisplay*>(view(id))) {
      display->setFontColor(kTextColour);
      // The box's arrow keeps its place: the text is centred in what is left.
      display->setTextMargins(4, kMenuArrowRoom);
    }
  writeLatencyEntries();
  if (auto* units = dynamic_cast<CQuorvinServerMenu*>(view(kConnectedToMenu))) units->setPlugin(&servers);
  for (ViewId id : {kChannelMenuButton, kRoutingMenuButton})
    if (auto* button = dynamic_cast<CHotSpotButton*>(view(id))) button->setWaitForRelease(true);
  setMouse(kSourceFx, false);
  setMouse(kTopMid, false);
  if (CTextEdit* version = text(kAboutBoxVersion)) {
    version->setFontColor(kTextColour);
    version->setBackColor(kColorWhite);
    version->setText(kVersionText);
    version->setMouseEnabled(false);
  }
  if (CTextEdit* address = text(kManualIPTextEdit)) {
    address->setFontColor(kTextColour);
    address->setBackColor(kColorWhite);
  }
  refreshAll();
  plugin.loadCurrentPatches();
}
