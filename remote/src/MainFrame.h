#pragma once
// The program's only top-level window: the unit chooser, the progress row of a
// launch, the options and the action buttons. It owns the unit list, discovery and
// the two launchers, and watches a launch until the launched window appears.
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "MDNSBrowser.h"
#include "PelorinDescriptionList.h"
#include "UnitReports.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxGauge;
class wxStaticText;
class wxSizer;
class wxBoxSizer;

namespace pelremote {

class DiskSharingInterface;
class InstallPlugins;
class OpenEditorInterface;

enum MainFrameIds {
  ID_DEVICE = 10000,
  ID_PANEL = 10001,
  ID_FRAME = 10002,
  ID_SHOW_DRIVE = 10003,
  ID_OPEN_VIEWER = 10004,
  ID_GAUGE = 10005,
  ID_KEEP_OPEN = 10006,
  ID_EDITOR_OPENS = 10007,
  ID_FORVANE = 10008,
  ID_LOCATE_BY = 10009,
  ID_CANCEL = 10010,
  ID_STATUS = 10011,
  ID_HELP = 10013,
  ID_ABOUT = 10014,
  ID_PROGRESS_TIMER = 123,
  ID_PRESELECT_TIMER = 124,
  ID_CLOSE_RETRY_TIMER = 125,
  ID_SCAN_TIMER = 126,
};

class MainFrame : public wxFrame, public UnitReports {
 public:
  // Long enough for the first version poll and an absent unit's connect waits ahead
  // of the named one; a shorter delay would expire before any unit can be ready.
  static constexpr int kPreselectMilliseconds = 15000;
  // How long the box says it scans before it says that no unit answered.
  static constexpr int kScanMilliseconds = 10000;

  MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize,
            long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN);
  ~MainFrame() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
              long style);
  // False when discovery could not start.
  bool Created() const { return created_; }

  // Replaces the launchers (tests give stand-ins).
  void SetLaunchers(std::unique_ptr<OpenEditorInterface> viewer, std::unique_ptr<DiskSharingInterface> drive);

  // The host from the command line: in the box at once, so that the buttons use it
  // meanwhile, and the unit it names selected by its name when ready (a dotted address
  // names the unit at that address only).
  void SetPreselect(const wxString& name);
  const wxString& GetPreselect() const { return preselect_; }
  void ApplyModelButtons();
  // The box's text; empty while it shows its hint alone.
  wxString GetDeviceText() const;
  // The line under the unit box that says why something did not happen (or what did);
  // empty hides it.
  void ShowReason(const wxString& reason);
  wxString GetReason() const;
  void UpdateControls();
  void StartProgress(int seconds);
  void ShowProgress(bool show);
  bool CanCloseAfterLaunch() const;
  void OpenViewerFor(const PelorinDescription& description);
  void OnForvaneClosed();
  bool SmallBox() const { return smallBox_; }
  PelorinDescriptionList& Units() { return list_; }

  // Discovery reports (worker thread) and the ready report (GUI thread, inside a poll).
  void OnUnitResolved(const wxString& name, std::uint32_t networkOrderIPv4) override;
  void OnUnitRemoved(const wxString& name) override;
  void OnUnitReady(const wxString& name, std::int32_t id);
  static void UnitReadyCallback(std::int32_t id, void* userData);
  // The removal on the GUI thread; deferred while a poll walks the list.
  void HandleUnitRemoved(const wxString& name);

  void OnDeviceChanged(wxCommandEvent& event);
  void OnOpenViewer(wxCommandEvent& event);
  void OnShowDrive(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnForvane(wxCommandEvent& event);
  // Whether Forvane may run here: the program's folder must be writable on systems from
  // version 6 on.
  bool CheckAdminAccess();
  // The open Forvane dialog, or null.
  InstallPlugins* ForvaneDialog() const { return forvaneDialog_; }
  void OnProgressTimer(wxTimerEvent& event);
  void OnPreselectTimer(wxTimerEvent& event);
  void OnClose(wxCloseEvent& event);

  wxComboBox* DeviceCombo() const { return device_; }
  wxGauge* Gauge() const { return gauge_; }
  wxTimer* ProgressTimer() const { return progressTimer_.get(); }

 private:
  void CreateControls();
  void ReadSettings();
  void WriteSettings();
  // The listed unit the box names: for a dotted address the unit listed at that address
  // (whatever any unit calls itself), else the selected entry while the box shows it.
  std::optional<PelorinDescription> ListedChoice();
  // The first unit that answered at this address.
  std::optional<PelorinDescription> ListedUnitAt(const wxString& ip);
  // The unit the buttons act on: the listed one the box names, else one at the address the
  // box's text names.
  std::optional<PelorinDescription> SelectedDescription();
  // Whether the preselect names this unit.
  bool PreselectNames(const PelorinDescription& unit) const;
  void FinishProgress();
  // The launch being waited for ended without its window: says why, in the status line.
  void ReportLaunchEnd(int viewerState, int driveState, bool timedOut);
  // Says why nothing was done for text in the box that names no unit.
  void ReportNoUnit();
  void OnScanTimer(wxTimerEvent& event);
  // What the scan's end says, for the units listed and the text in the box now.
  wxString ScanReason();
  // What the box says while it is empty.
  void ShowHint(const wxString& text);
  // Lays the window out again and fits it to what it now shows.
  void Relayout();
  void ApplyDeferredRemovals();
  void OnCloseRetry(wxTimerEvent& event);
  static void ForvaneClosedCallback(void* frame);

  // Counts the modal dialogs open (message boxes included): a close that waited for a
  // call must not take the frame away under a dialog shown after the call. A dialog that
  // another hook answers unseen may be counted and never uncounted; the close then waits
  // for the user's next close request, which is never refused for a dialog.
  class ModalDialogs : public wxModalDialogHook {
   public:
    int Open() const { return open_; }

   protected:
    int Enter(wxDialog*) override {
      ++open_;
      return wxID_NONE;
    }
    void Exit(wxDialog*) override { --open_; }

   private:
    int open_ = 0;
  };

  bool created_ = false;
  PelorinDescriptionList list_;
  std::unique_ptr<MDNSBrowser> browser_;
  std::unique_ptr<DiskSharingInterface> drive_;
  std::unique_ptr<OpenEditorInterface> viewer_;

  wxComboBox* device_ = nullptr;
  wxGauge* gauge_ = nullptr;
  wxChoice* editorOpens_ = nullptr;
  wxChoice* locateBy_ = nullptr;
  wxCheckBox* keepOpen_ = nullptr;
  wxBoxSizer* buttonColumn_ = nullptr;
  wxSizer* progressRow_ = nullptr;
  wxButton* help_ = nullptr;
  wxButton* forvane_ = nullptr;
  wxButton* showDrive_ = nullptr;
  wxButton* openViewer_ = nullptr;

  wxString preselect_;
  std::unique_ptr<wxTimer> progressTimer_;
  wxTimer preselectTimer_;
  wxTimer closeRetry_;
  wxTimer scanTimer_;
  wxStaticText* status_ = nullptr;
  // The width a reason is wrapped to: the unit box's, less its borders.
  int reasonWidth_ = 0;
  // What the progress row waits for, for the reason shown when the wait ends.
  wxString scanReason_;
  // Why units cannot be listed at all (no DNS-SD daemon); empty when they can.
  wxString daemonReason_;
  wxString launchHost_;
  wxString launchDrive_;
  int launchSeconds_ = 0;
  bool forvaneOpen_ = false;
  InstallPlugins* forvaneDialog_ = nullptr;
  bool smallBox_ = false;
  std::deque<wxString> deferredRemovals_;
  ModalDialogs modalDialogs_;
};

}  // namespace pelremote
