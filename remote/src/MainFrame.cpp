// The platform's headers come first: the toolkit's headers define TRUE and FALSE as macros.
#include "win/system_library.h"

#include "MainFrame.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/socket.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "AboutDialog.h"
#include "DiskSharing.h"
#include "HelpDeskBrowser.h"
#include "InstallPlugins.h"
#include "OpenEditor.h"
#include "PelorinXMLRPC.h"
#include "Prompts.h"
#include "RemoteMessages.h"
#include "RemoteSettings.h"
#include "UnitAddressRules.h"

namespace pelremote {

namespace {

constexpr int kCloseRetryMilliseconds = 100;
constexpr int kReasonLines = 4;
// The silent units the scan's reason names: anyone on the network may announce units by the
// thousand, and wrapping a reason that named them all would hold the window for minutes.
constexpr std::size_t kNamedSilentUnits = 3;

// A reason as GetReason gives it back: its line breaks as blanks.
wxString ReasonUnwrapped(wxString text) {
  text.Replace("\n", " ");
  return text;
}

void* IdData(std::int32_t id) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(id)); }
std::int32_t DataId(void* data) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(data)); }

// A host name a person may type in place of an address: letters, digits, '-' and '.'.
bool IsTypedHostName(const wxString& text) {
  if (text.empty() || text.length() > 253 || text[0] == '-' || text[0] == '.') return false;
  for (const wxUniChar c : text)
    if (!(c.IsAscii() && (wxIsalnum(c) || c == '-' || c == '.'))) return false;
  return true;
}

}  // namespace

MainFrame::MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                     long style)
    : browser_(std::make_unique<MDNSBrowser>(this)),
      drive_(std::make_unique<DiskSharing>(this)),
      viewer_(std::make_unique<OpenEditor>()),
      preselectTimer_(this, ID_PRESELECT_TIMER),
      closeRetry_(this, ID_CLOSE_RETRY_TIMER),
      scanTimer_(this, ID_SCAN_TIMER) {
  modalDialogs_.Register();
  created_ = Create(parent, id, title, pos, size, style);
  list_.SetReadyCallback(&MainFrame::UnitReadyCallback, this);
  list_.SetAfterPoll([this] { ApplyDeferredRemovals(); });
  // The unit the person preselected, or chose in the box, is asked before any other.
  list_.SetPersonsUnit([this] {
    return std::vector<wxString>{preselect_, device_ ? device_->GetValue() : wxString()};
  });
}

MainFrame::~MainFrame() {
  // The worker must be gone before the list it reports into.
  browser_->Stop();
  list_.StopInfoTimer();
  drive_.reset();
  progressTimer_.reset();
  viewer_.reset();
  preselectTimer_.Stop();
  closeRetry_.Stop();
  scanTimer_.Stop();
  // The dialog lets go of its disc as it goes (a unit call): nothing may reach the frame
  // on its way out meanwhile.
  SetEvtHandlerEnabled(false);
  delete forvaneDialog_;
}

void MainFrame::SetLaunchers(std::unique_ptr<OpenEditorInterface> viewer, std::unique_ptr<DiskSharingInterface> drive) {
  if (viewer) viewer_ = std::move(viewer);
  if (drive) drive_ = std::move(drive);
}

bool MainFrame::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                       long style) {
  if (!wxFrame::Create(parent, id, title, pos, size, style, "frame")) return false;
  CreateControls();
  Fit();
  Centre(wxBOTH);

  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
  Bind(wxEVT_COMBOBOX, &MainFrame::OnDeviceChanged, this, ID_DEVICE);
  Bind(wxEVT_TEXT, &MainFrame::OnDeviceChanged, this, ID_DEVICE);
  Bind(wxEVT_BUTTON, &MainFrame::OnCancel, this, ID_CANCEL);
  Bind(wxEVT_BUTTON, &MainFrame::OnAbout, this, ID_ABOUT);
  Bind(wxEVT_BUTTON, &MainFrame::OnHelp, this, ID_HELP);
  Bind(wxEVT_BUTTON, &MainFrame::OnForvane, this, ID_FORVANE);
  Bind(wxEVT_BUTTON, &MainFrame::OnShowDrive, this, ID_SHOW_DRIVE);
  Bind(wxEVT_BUTTON, &MainFrame::OnOpenViewer, this, ID_OPEN_VIEWER);
  Bind(wxEVT_TIMER, &MainFrame::OnProgressTimer, this, ID_PROGRESS_TIMER);
  Bind(wxEVT_TIMER, &MainFrame::OnPreselectTimer, this, ID_PRESELECT_TIMER);
  // A timer tells its owner, the frame, not itself.
  Bind(wxEVT_TIMER, &MainFrame::OnCloseRetry, this, ID_CLOSE_RETRY_TIMER);
  Bind(wxEVT_TIMER, &MainFrame::OnScanTimer, this, ID_SCAN_TIMER);

  if (!device_ || !gauge_ || !showDrive_ || !openViewer_) return false;
  ReadSettings();
  wxSocketBase::Initialize();
  // No unit yet: Help is the default button until one is chosen.
  if (GetDeviceText().empty()) help_->SetDefault();
  if (!browser_->Start()) {
    // The box must not claim to scan: nothing will ever be listed. Typed addresses work.
    ShowHint(_("Type an IP address"));
    daemonReason_ =
        _("Pelorins on the network cannot be listed: this computer's DNS-SD service (avahi-daemon) "
          "is not running. Type the IP address of a Pelorin in the box.");
    ShowReason(daemonReason_);
    return false;
  }
  preselectTimer_.StartOnce(kPreselectMilliseconds);
  scanTimer_.StartOnce(kScanMilliseconds);
  list_.StartInfoTimer();
  return true;
}

void MainFrame::CreateControls() {
  auto* frameSizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(frameSizer);
  auto* panel = new wxPanel(this, ID_PANEL, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  frameSizer->Add(panel, 0, wxALIGN_CENTER_HORIZONTAL, 0);
  auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);
  panel->SetSizer(panelSizer);

  auto* left = new wxBoxSizer(wxVERTICAL);
  // Both columns keep to the top: should a reason need more lines than the room kept for
  // it, the window grows at its bottom and no button moves under the pointer.
  panelSizer->Add(left, 0, wxALIGN_TOP | wxALL, 5);

  auto* connect = new wxStaticBoxSizer(wxVERTICAL, panel, _("Connect to"));
  left->Add(connect, 0, wxEXPAND | wxALL, 5);
  auto* deviceRow = new wxBoxSizer(wxHORIZONTAL);
  connect->Add(deviceRow);
  deviceRow->Add(new wxStaticText(panel, wxID_STATIC, _("&Device:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // What the box waits for is its hint, never text of its own: what a person types is all
  // the box then holds, and no entry of the list chooses it.
  device_ = new wxComboBox(panel, ID_DEVICE, wxString(), wxDefaultPosition, wxSize(200, -1), 0, nullptr, wxCB_DROPDOWN);
  device_->SetHint(_("Scanning for Devices..."));
  device_->SetToolTip(_("Choose a Pelorin from the list or type in an IP address"));
  deviceRow->Add(device_, 1, wxEXPAND | wxALL, 5);

  auto* progressRow = new wxBoxSizer(wxHORIZONTAL);
  progressRow_ = progressRow;
  connect->Add(progressRow, 0, wxEXPAND);
  status_ = new wxStaticText(panel, ID_STATUS, wxString());
  progressRow->Add(status_, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 10);
  auto* searching = new wxStaticText(panel, wxID_STATIC, _("Searching..."));
  progressRow->Add(searching, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  gauge_ = new wxGauge(panel, ID_GAUGE, 100, wxDefaultPosition, wxSize(-1, 10), wxGA_HORIZONTAL);
  gauge_->SetValue(0);
  progressRow->Add(gauge_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  auto* cancel = new wxButton(panel, ID_CANCEL, _("Cancel"));
  progressRow->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  // The box is as wide as its progress row needs from the start: a fixed-size window
  // that widened it later would squeeze the button column.
  reasonWidth_ = connect->CalcMin().GetWidth();
  connect->SetMinSize(wxSize(reasonWidth_, -1));
  reasonWidth_ -= 20;
  // Room for a reason of a few lines from the start: one that appears moves nothing.
  status_->SetMinSize(wxSize(-1, kReasonLines * status_->GetCharHeight()));
  for (std::size_t i = 1; i <= 3; ++i) progressRow->Hide(i);

  auto* options = new wxStaticBoxSizer(wxVERTICAL, panel, _("Options"));
  left->Add(options, 0, wxEXPAND | wxALL, 5);
  auto* grid = new wxFlexGridSizer(2);
  options->Add(grid, 0, wxEXPAND | wxBOTTOM, 5);
  grid->Add(new wxStaticText(panel, wxID_STATIC, _("&Editor opens")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  const wxString sizes[] = {_("Full Size"), _("Scaled to Fit")};
  editorOpens_ = new wxChoice(panel, ID_EDITOR_OPENS, wxDefaultPosition, wxDefaultSize, 2, sizes);
  editorOpens_->SetSelection(0);
  editorOpens_->SetToolTip(_("Open the editor full size or have it scale to fit the window"));
  grid->Add(editorOpens_, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
  grid->Add(new wxStaticText(panel, wxID_STATIC, _("&Locate Pelorin by")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  const wxString ways[] = {_("Name"), _("IP Address")};
  locateBy_ = new wxChoice(panel, ID_LOCATE_BY, wxDefaultPosition, wxDefaultSize, 2, ways);
  locateBy_->SetSelection(0);
  locateBy_->SetToolTip(_("Locate Pelorin either by name or IP address depending on network configuration"));
  grid->Add(locateBy_, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
  keepOpen_ = new wxCheckBox(panel, ID_KEEP_OPEN, _("&Keep this window open"));
  keepOpen_->SetToolTip(_("Keep this window open after opening editor or hard drive window"));
  options->Add(keepOpen_, 0, wxALL, 5);

  buttonColumn_ = new wxBoxSizer(wxVERTICAL);
  panelSizer->Add(buttonColumn_, 0, wxALIGN_TOP | wxALL, 5);
  auto button = [&](wxWindowID id, const wxString& label, const wxString& tip) {
    auto* b = new wxButton(panel, id, label, wxDefaultPosition, wxSize(-1, 32));
    if (!tip.empty()) b->SetToolTip(tip);
    buttonColumn_->Add(b, 0, wxEXPAND | wxALL, 5);
    return b;
  };
  button(ID_ABOUT, _("About"), wxString());
  buttonColumn_->Add(new wxStaticLine(panel, wxID_STATIC), 0, wxEXPAND | wxALL, 5);
  help_ = button(ID_HELP, _("&Help"), _("Click here for help"));
  forvane_ = button(ID_FORVANE, _("&Forvane"), _("Click to install plugins on Pelorin"));
  showDrive_ = button(ID_SHOW_DRIVE, _("Show &Drive"), _("Click to open a window for Pelorin's hard drive"));
  openViewer_ = button(ID_OPEN_VIEWER, _("Open &Viewer"), _("Click to open Pelorin's editor window"));
  forvane_->Disable();
  showDrive_->Disable();
  openViewer_->Disable();
  openViewer_->SetDefault();
  panelSizer->Fit(panel);
}

void MainFrame::ReadSettings() {
  keepOpen_->SetValue(RemoteSettings::ReadBool("StayOpen").value_or(false));
  const long size = RemoteSettings::ReadInt("RemoteSize").value_or(0);
  editorOpens_->SetSelection(size == 1 ? 1 : 0);
  locateBy_->SetSelection(RemoteSettings::ReadBool("UseIP").value_or(false) ? 1 : 0);
  if (const auto last = RemoteSettings::ReadString("Pelorin")) preselect_ = *last;
  smallBox_ = RemoteSettings::ReadBool("LastUnitWasOramelBox").value_or(false);
}

void MainFrame::WriteSettings() {
  RemoteSettings::WriteBool("StayOpen", keepOpen_->GetValue());
  RemoteSettings::WriteBool("LastUnitWasOramelBox", smallBox_);
  RemoteSettings::WriteInt("RemoteSize", editorOpens_->GetSelection() == 1 ? 1 : 0);
  RemoteSettings::WriteInt("UseIP", locateBy_->GetSelection() == 1 ? 1 : 0);
  // The unit the person chose, as the box names it: an entry's text, or an address a listed
  // unit answered at. Read back, an address names the unit at it alone.
  const wxString text = device_->GetValue();
  const bool listed = ListedChoice() || device_->FindString(text, true) != wxNOT_FOUND;
  RemoteSettings::WriteString("Pelorin", listed ? text : wxString());
}

void MainFrame::ApplyModelButtons() {
  if (!smallBox_ || !showDrive_) return;
  showDrive_->Hide();
  forvane_->Hide();
  buttonColumn_->Layout();
}

void MainFrame::SetPreselect(const wxString& name) {
  preselect_ = name;
  if (!device_ || name.empty()) return;
  device_->SetValue(name);
  UpdateControls();
}

void MainFrame::ShowReason(const wxString& reason) {
  if (!status_ || status_->GetLabelText() == reason) return;
  status_->SetLabelText(reason);
  // Wrapped to the box, so that a long reason makes the window taller, never wider; only
  // one longer than the room kept for it does, at the bottom.
  if (!reason.empty()) status_->Wrap(reasonWidth_);
  const int lines = static_cast<int>(wxSplit(status_->GetLabelText(), '\n', '\0').size());
  status_->SetMinSize(wxSize(-1, std::max(kReasonLines, lines) * status_->GetCharHeight()));
  Relayout();
}

wxString MainFrame::GetReason() const {
  if (!status_) return wxString();
  wxString text = status_->GetLabelText();
  text.Replace("\n", " ");
  return text;
}

void MainFrame::Relayout() {
  wxWindow* panel = FindWindow(ID_PANEL);
  if (!panel || !panel->GetSizer()) return;
  panel->GetSizer()->Fit(panel);
  Fit();
  Layout();
  Refresh();
}

void MainFrame::ShowHint(const wxString& text) {
  device_->SetHint(text);
  UpdateControls();
}

void MainFrame::OnScanTimer(wxTimerEvent& event) {
  event.Skip();
  if (device_->GetCount() > 0) return;
  ShowHint(_("No Pelorin found"));
  scanReason_ = ScanReason();
  ShowReason(scanReason_);
}

wxString MainFrame::ScanReason() {
  wxString silent;
  std::size_t count = 0;
  for (const PelorinDescription& unit : list_.Snapshot())
    if (unit.GetVersion().empty() && count++ < kNamedSilentUnits)
      silent += (silent.empty() ? "" : ", ") + unit.GetName() + " (" + unit.GetIP() + ")";
  if (count > kNamedSilentUnits)
    silent = wxString::Format(_("%s and %lu more"), silent, static_cast<unsigned long>(count - kNamedSilentUnits));
  // An address in the box (typed, or given on the command line) is what the buttons use:
  // the person is not asked to type one.
  const wxString typed = GetDeviceText();
  if (!typed.empty())
    return silent.empty()
               ? wxString::Format(_("No Pelorin has announced itself on the network. The buttons use the address "
                                    "in the box, %s."),
                                  typed)
               : wxString::Format(_("Found on the network but not answering: %s. The buttons use the address in "
                                    "the box, %s."),
                                  silent, typed);
  if (silent.empty())
    return _(
        "No Pelorin has been found on the network. Check that it is switched on and on the same network as "
        "this computer, or type its IP address in the box.");
  return wxString::Format(_("Found on the network but not answering: %s. Check that it has finished starting, or "
                            "type the IP address of another Pelorin in the box."),
                          silent);
}

void MainFrame::ReportNoUnit() {
  const wxString typed = device_->GetValue().Strip(wxString::both);
  if (IsRefusedDottedAddress(typed)) {
    ShowReason(wxString::Format(_("\"%s\" cannot be a Pelorin's address: it is a multicast, broadcast or "
                                  "unspecified address. Type the IP address of a Pelorin, or choose one from the "
                                  "list."),
                                device_->GetValue()));
    return;
  }
  // A name was looked up as well: neither a unit of the list nor a computer has it.
  if (IsTypedHostName(typed)) {
    ShowReason(wxString::Format(_("\"%s\" is neither a Pelorin on the list nor the name of a computer on the "
                                  "network. Choose one from the list, or type its IP address."),
                                device_->GetValue()));
    return;
  }
  ShowReason(wxString::Format(_("\"%s\" is not a Pelorin on the list. Choose one from the list, or type "
                                "its IP address."),
                              device_->GetValue()));
}

wxString MainFrame::GetDeviceText() const { return device_ ? device_->GetValue() : wxString(); }

std::optional<PelorinDescription> MainFrame::ListedUnitAt(const wxString& ip) {
  for (const PelorinDescription& unit : list_.Snapshot())
    if (unit.GetIP() == ip && !unit.GetVersion().empty()) return unit;
  return std::nullopt;
}

std::optional<PelorinDescription> MainFrame::ListedChoice() {
  const wxString typed = device_->GetValue().Strip(wxString::both);
  // A dotted address is that address, whatever a listed unit calls itself: the unit listed
  // at it, if any, else none.
  if (IsTypedDottedAddress(typed)) {
    const wxString address = TypedUnitAddress(typed);
    if (address.empty()) return std::nullopt;
    const auto [ip, display] = SplitDisplay(address);
    auto unit = ListedUnitAt(ip);
    if (unit && !display.empty()) unit->SetIP(address);
    return unit;
  }
  const int selection = device_->GetSelection();
  if (selection == wxNOT_FOUND || device_->GetString(static_cast<unsigned>(selection)) != device_->GetValue())
    return std::nullopt;
  return list_.FindById(DataId(device_->GetClientData(static_cast<unsigned>(selection))));
}

std::optional<PelorinDescription> MainFrame::SelectedDescription() {
  if (auto listed = ListedChoice()) return listed;
  const wxString typed = device_->GetValue().Strip(wxString::both);
  if (!IsTypedDottedAddress(typed) && !IsTypedHostName(typed)) return std::nullopt;
  // Resolved once: every call of the action goes to this address.
  const wxString address = TypedUnitAddress(typed);
  if (address.empty()) return std::nullopt;
  return PelorinDescription(0, typed, address);
}

void MainFrame::UpdateControls() {
  if (!device_) return;
  const std::optional<PelorinDescription> unit = ListedChoice();
  const bool small = unit && unit->GetModel().Lower().Contains("oramelbox");
  showDrive_->Show(!small);
  forvane_->Show(!small);
  buttonColumn_->Layout();
  smallBox_ = small;
  const bool none = GetDeviceText().empty();
  openViewer_->Enable(!none);
  showDrive_->Enable(!none);
  forvane_->Enable(!none);
  (none ? help_ : openViewer_)->SetDefault();
}

void MainFrame::StartProgress(int seconds) {
  progressTimer_ = std::make_unique<wxTimer>(this, ID_PROGRESS_TIMER);
  if (!progressTimer_->Start(1000, wxTIMER_CONTINUOUS)) return;
  showDrive_->Disable();
  openViewer_->Disable();
  device_->Disable();
  forvane_->Disable();
  gauge_->SetRange(seconds);
  gauge_->SetValue(1);
  launchSeconds_ = seconds;
  ShowReason(wxString());
  ShowProgress(true);
}

void MainFrame::ShowProgress(bool show) {
  if (gauge_->IsShown() == show) return;
  for (std::size_t i = 1; i <= 3; ++i) progressRow_->Show(i, show);
  Relayout();
}

bool MainFrame::CanCloseAfterLaunch() const { return !keepOpen_->GetValue() && !forvaneOpen_; }

void MainFrame::OnProgressTimer(wxTimerEvent& event) {
  event.Skip();
  // 2: the launched program ended without its window; the wait ends with the reason.
  const int viewerState = viewer_->IsPending();
  const int driveState = drive_->IsPending();
  const bool failed = viewerState == 2 || driveState == 2;
  const bool pending = !failed && (viewerState != 0 || driveState != 0);
  if (pending && gauge_->GetValue() < gauge_->GetRange()) {
    gauge_->SetValue(gauge_->GetValue() + 1);
    return;
  }
  if (progressTimer_) progressTimer_->Stop();
  if (pending) {
    if (drive_->IsPending() == 1) drive_->Cancel();
    if (viewer_->IsPending() == 1) viewer_->Cancel();
  } else if (!failed && CanCloseAfterLaunch()) {
    Close(false);
  }
  FinishProgress();
  if (pending || failed) ReportLaunchEnd(viewerState, driveState, pending);
}

void MainFrame::ReportLaunchEnd(int viewerState, int driveState, bool timedOut) {
  const wxString& share = launchDrive_;
  if (driveState != 0 && !launchDrive_.empty()) {
    const wxString why = drive_->Failure();
    ShowReason(timedOut ? wxString::Format(_("Pelorin's hard drive window (%s) did not appear within %d seconds."),
                                           share, launchSeconds_)
               : !why.empty() ? why
                              : wxString::Format(_("Pelorin's hard drive (%s) could not be opened. Check "
                                                   "that Pelorin is switched on and on the same network as "
                                                   "this computer."),
                                                 share));
  } else if (viewerState != 0) {
    ShowReason(timedOut ? wxString::Format(_("The Pelorin Remote Viewer window for %s did not appear within %d "
                                             "seconds."),
                                           launchHost_, launchSeconds_)
                        : wxString::Format(_("The Pelorin Remote Viewer closed before showing Pelorin's editor "
                                             "at %s. Check that Pelorin is switched on and on the network."),
                                           launchHost_));
  }
}

void MainFrame::FinishProgress() {
  ShowProgress(false);
  device_->Enable();
  UpdateControls();
}

void MainFrame::OpenViewerFor(const PelorinDescription& description) {
  const bool scaled = editorOpens_->GetSelection() != 0;
  launchHost_ = description.GetHost();
  launchDrive_.clear();
  // Only a started viewer is waited for: a failed launch leaves the window open and
  // says why.
  const int result = viewer_->Open(description, scaled);
  if (result == 1) StartProgress(5);
  if (result == 2) ShowReason(viewer_->Failure());
}

void MainFrame::OnForvaneClosed() {
  forvaneOpen_ = false;
  forvaneDialog_ = nullptr;
  keepOpen_->Enable();
}

void MainFrame::OnDeviceChanged(wxCommandEvent& event) {
  event.Skip();
  // Picking a unit is the person's choice of whom to trust for its name.
  const int selection = device_->GetSelection();
  if (event.GetEventType() == wxEVT_COMBOBOX && selection != wxNOT_FOUND)
    list_.AdoptReportedIP(DataId(device_->GetClientData(static_cast<unsigned>(selection))));
  // What a button said of the unit chosen before no longer holds for this one.
  const wxString shown = GetReason();
  if (!scanReason_.empty() && shown == ReasonUnwrapped(scanReason_)) {
    // The scan's end speaks of the text in the box.
    scanReason_ = ScanReason();
    ShowReason(scanReason_);
  } else if (!shown.empty() && shown != ReasonUnwrapped(daemonReason_)) {
    ShowReason(wxString());
  }
  UpdateControls();
}

void MainFrame::OnOpenViewer(wxCommandEvent& event) {
  event.Skip();
  if (const auto unit = SelectedDescription())
    OpenViewerFor(*unit);
  else
    ReportNoUnit();
}

void MainFrame::OnShowDrive(wxCommandEvent& event) {
  event.Skip();
  const auto unit = SelectedDescription();
  if (!unit) return ReportNoUnit();
  launchHost_ = unit->GetHost();
  launchDrive_ = DiskSharing::ShareShown(*unit);
  const int result = drive_->Open(*unit);
  if (result == 1) {
    Refresh();
    Update();
    StartProgress(10);
  } else if (result == 2) {
    const wxString why = drive_->Failure();
    ShowReason(!why.empty() ? why
                            : wxString::Format(_("Pelorin's hard drive (%s) could not be opened."), launchDrive_));
  }
}

void MainFrame::OnCancel(wxCommandEvent& event) {
  event.Skip();
  if (drive_->IsPending() == 1) drive_->Cancel();
  if (viewer_->IsPending() == 1) viewer_->Cancel();
}

void MainFrame::OnAbout(wxCommandEvent& event) {
  event.Skip();
  AboutDialog about(this, 10015, _("About"), wxDefaultPosition, wxSize(400, 300),
                    wxCAPTION | wxCLOSE_BOX | wxTAB_TRAVERSAL);
  about.ShowModal();
}

// A new help window at each press; it destroys itself when closed.
void MainFrame::OnHelp(wxCommandEvent& event) {
  event.Skip();
  auto* help = new HelpDeskBrowser(this, 10000, _("Oramel Remote Control - Help"));
  help->Show();
}

void MainFrame::ForvaneClosedCallback(void* frame) { static_cast<MainFrame*>(frame)->OnForvaneClosed(); }

// One Forvane dialog at a time: a further press starts it again for the unit selected then.
void MainFrame::OnForvane(wxCommandEvent& event) {
  event.Skip();
  const RemoteMessages& m = RemoteMessages::Get();
  if (!CheckAdminAccess()) {
    MessageRequest request;
    request.parent = this;
    request.text = m.adminRequired;
    request.caption = m.appName;
    request.style = wxOK | wxICON_ERROR;
    Prompts::Current().message(request);
    return;
  }
  if (!forvaneOpen_) {
    forvaneDialog_ = new InstallPlugins(this, 10000, _("Oramel Remote Control - Forvane"));
    forvaneDialog_->SetCloseNotification(&MainFrame::ForvaneClosedCallback, this);
    forvaneOpen_ = true;
    keepOpen_->Disable();
  }
  const auto unit = SelectedDescription();
  if (!unit) return ReportNoUnit();
  forvaneDialog_->Start(*unit);
  forvaneDialog_->Show();
}

bool MainFrame::CheckAdminAccess() {
  win::OSVERSIONINFO version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (win::GetVersionEx(&version) && version.dwMajorVersion <= 5) return true;
  // Wherever the program is installed, its own folder must be writable. The probe is a
  // new file of its own: nothing already there is followed or cut short.
  std::string probe = (wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath() +
                       wxFileName::GetPathSeparator() + "admin.XXXXXX")
                          .utf8_string();
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

void MainFrame::OnPreselectTimer(wxTimerEvent& event) {
  event.Skip();
  preselect_.clear();
}

void MainFrame::OnClose(wxCloseEvent& event) {
  // Inside a nested wait (a control call or a poll) the frame must outlive the
  // outer call: close again once it has returned. No call is waited for: each is
  // abandoned, the poll asks no further unit, and a person's call that was given up on
  // reports nothing on the way out.
  const bool busy = PelorinXMLRPC::Busy() || PelorinDescriptionList::Polling();
  if (busy) {
    list_.StopInfoTimer();
    if (PelorinXMLRPC::Busy()) wxLog::EnableLogging(false);
    PelorinXMLRPC::AbandonCalls();
  }
  if (busy && event.CanVeto()) {
    event.Veto();
    list_.StopInfoTimer();
    if (!closeRetry_.IsRunning()) closeRetry_.Start(kCloseRetryMilliseconds, wxTIMER_CONTINUOUS);
    return;
  }
  // The Forvane dialog closes first, through its own close: it lets go of the disc and may
  // ask whether to stop an installation; staying there keeps the frame open too.
  if (forvaneDialog_ && event.CanVeto() && !forvaneDialog_->Close()) {
    wxLog::EnableLogging(true);
    event.Veto();
    return;
  }
  // The calls given up on have returned by now.
  wxLog::EnableLogging(true);
  closeRetry_.Stop();
  event.Skip();
  if (progressTimer_) progressTimer_->Stop();
  progressTimer_.reset();
  preselectTimer_.Stop();
  scanTimer_.Stop();
  list_.StopInfoTimer();
  // A forced close inside a nested wait only hides the frame; discovery is stopped by
  // the destructor, once the outer call has returned.
  if (busy)
    Hide();
  else
    browser_->Stop();
  WriteSettings();
}

void MainFrame::OnCloseRetry(wxTimerEvent&) {
  if (PelorinXMLRPC::Busy() || PelorinDescriptionList::Polling() || modalDialogs_.Open() > 0) return;
  closeRetry_.Stop();
  Close(false);
}

void MainFrame::OnUnitResolved(const wxString& name, std::uint32_t networkOrderIPv4) {
  const wxString ip = FormatUnitAddress(networkOrderIPv4);
  if (!list_.UpdateIP(name, ip)) list_.Add(name, ip);
}

void MainFrame::OnUnitRemoved(const wxString& name) {
  CallAfter([this, name] { HandleUnitRemoved(name); });
}

void MainFrame::HandleUnitRemoved(const wxString& name) {
  if (PelorinDescriptionList::Polling()) {
    deferredRemovals_.push_back(name);
    return;
  }
  // Discovery names are exact: two units may differ only in case.
  const int entry = device_->FindString(name, true);
  const wxString shown = device_->GetValue();
  const bool showedIt = entry != wxNOT_FOUND && shown == name;
  if (entry != wxNOT_FOUND) {
    list_.RemoveById(DataId(device_->GetClientData(static_cast<unsigned>(entry))));
    device_->Delete(static_cast<unsigned>(entry));
  }
  // A unit that never answered is not polled for ever.
  list_.RemoveUnreadyByName(name);
  // An address in the box stays that address; other text picks its entry again, and only a
  // box that showed the unit that left moves to another unit, or back to its hint.
  if (!IsTypedDottedAddress(shown)) {
    const int current = device_->FindString(shown, false);
    if (current != wxNOT_FOUND)
      device_->SetSelection(current);
    else if (showedIt && device_->GetCount() > 0)
      device_->SetSelection(0);
    else if (showedIt)
      device_->ChangeValue(wxString());
  }
  UpdateControls();
  // A scan's reason that named the unit that left is said again without it.
  if (!scanReason_.empty() && GetReason() == ReasonUnwrapped(scanReason_) && !scanTimer_.IsRunning()) {
    scanReason_ = ScanReason();
    ShowReason(scanReason_);
  }
}

void MainFrame::ApplyDeferredRemovals() {
  while (!deferredRemovals_.empty() && !PelorinDescriptionList::Polling()) {
    const wxString name = deferredRemovals_.front();
    deferredRemovals_.pop_front();
    HandleUnitRemoved(name);
  }
}

bool MainFrame::PreselectNames(const PelorinDescription& unit) const {
  // An address names the unit at that address alone, and only one whose name shows no other
  // address: selected, the box then shows a name the buttons take for that unit.
  if (IsTypedDottedAddress(preselect_))
    return TypedUnitAddress(preselect_) == unit.GetIP() && !NameClaimsAnotherAddress(unit.GetName(), unit.GetIP());
  return preselect_ == unit.GetName();
}

void MainFrame::UnitReadyCallback(std::int32_t id, void* userData) {
  auto* frame = static_cast<MainFrame*>(userData);
  if (const auto unit = frame->list_.FindById(id)) frame->OnUnitReady(unit->GetName(), id);
}

void MainFrame::OnUnitReady(const wxString& name, std::int32_t id) {
  // The first unit fills an empty box; text in the box (typed, or given) stays.
  const bool first = device_->GetCount() == 0 && device_->GetValue().empty();
  const int entry = device_->Append(name, IdData(id));
  if (first) device_->SetSelection(entry);
  if (!scanReason_.empty() && GetReason() == ReasonUnwrapped(scanReason_)) ShowReason(wxString());
  UpdateControls();
  if (preselect_.empty()) return;
  const auto unit = list_.FindById(id);
  if (unit && PreselectNames(*unit)) {
    // This unit's own entry, whatever other entries read.
    device_->SetSelection(entry);
    preselect_.clear();
    UpdateControls();
  }
}

}  // namespace pelremote
