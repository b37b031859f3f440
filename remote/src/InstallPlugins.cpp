// The layer's headers first: the toolkit's GTK headers define TRUE and FALSE as macros.
#include "TavistoWindow.h"

#include "InstallPlugins.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "BrowserDialogSize.h"
#include "DownloadedFiles.h"
#include "FileUrl.h"
#include "Prompts.h"
#include "RemoteMessages.h"
#include "RemoteSettings.h"

namespace pelremote {

wxDEFINE_EVENT(wxEVT_INSTALLPLUGINS_START, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_INSTALLPLUGINS_FILE, wxCommandEvent);

namespace {

constexpr int kInstallBrowserId = 10002;
constexpr int kInstallStatusBarId = 10012;

}  // namespace

InstallPlugins::InstallPlugins(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
  Bind(wxEVT_CLOSE_WINDOW, &InstallPlugins::OnClose, this);
  Bind(wxEVT_INSTALLPLUGINS_START, &InstallPlugins::OnStart, this);
  Bind(wxEVT_TAVISTO_NAVIGATE, &StorePage::OnNavigate, &storePage_);
  Bind(wxEVT_INSTALLPLUGINS_FILE, &InstallPlugins::OnDownloadedFile, this);
  Bind(wxEVT_TIMER, &InstallPlugins::OnDiscTimer, this, DiscCycle::kTimerId);
  Bind(wxEVT_TAVISTO_DOCUMENT_COMPLETE, &InstallPlugins::OnDocumentComplete, this);
  CreateControls();
  sizer_->SetSizeHints(this);
  Centre(wxBOTH);
  SizeBrowserDialog(*this, *browser_);
}

InstallPlugins::~InstallPlugins() {
  if (released_ || !(installer_.HoldsDisc() || disc_.IsRunning())) return;
  // The unit call below dispatches events: none may reach a dialog on its way out.
  SetEvtHandlerEnabled(false);
  DeletePendingEvents();
  installer_.ReleaseDisc(false);
  disc_.StopDiscTimer();
}

void InstallPlugins::CreateControls() {
  sizer_ = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer_);
  browser_ = new TavistoWindow(this, kInstallBrowserId, wxDefaultPosition, wxSize(100, 100), wxBORDER_NONE);
  sizer_->Add(browser_, 1, wxEXPAND | wxALL, 5);
  statusBar_ = new wxStatusBar(this, kInstallStatusBarId, wxSTB_SIZEGRIP | wxBORDER_NONE, "statusBar");
  statusBar_->SetFieldsCount(2);
  sizer_->Add(statusBar_, 0, wxEXPAND | wxALL, 5);
}

void InstallPlugins::SetCloseNotification(CloseNotification notification, void* userData) {
  closeNotification_ = notification;
  closeUserData_ = userData;
}

void InstallPlugins::Start(const PelorinDescription& unit) {
  storePage_.Start(this, unit.GetHost(), browser_);
  installer_.SetOwner(&owner_, unit);
  // Posted: the unit check blocks, and the dialog is to be seen first.
  QueueEvent(new wxCommandEvent(wxEVT_INSTALLPLUGINS_START));
}

void InstallPlugins::SetStatus(const wxString& text) {
  statusBar_->SetStatusText(text.empty() ? text : "  " + text, 0);
}

wxString InstallPlugins::GetStoreHost() const { return RemoteSettings::StoreHost(); }

InstallPlugins::Work::Work(InstallPlugins& dialog) : dialog_(dialog) { ++dialog_.working_; }

InstallPlugins::Work::~Work() {
  if (--dialog_.working_ > 0 || !dialog_.closePending_) return;
  dialog_.closePending_ = false;
  const bool force = !dialog_.IsShown();
  dialog_.CallAfter([&dialog = dialog_, force] { dialog.Close(force); });
}

void InstallPlugins::OnStart(wxCommandEvent&) {
  const Work work(*this);
  switch (installer_.CheckUnit()) {
    case PluginInstaller::kInUtilityMode:
      browser_->OpenUrl(LocalPageUrl("HTML/error_already_installing.htm"));
      break;
    case PluginInstaller::kUnreachable:
      browser_->OpenUrl(LocalPageUrl("HTML/error_pelorin_connection_failed.htm"));
      break;
    default:
      storePage_.LoadStorePage();
      break;
  }
}

void InstallPlugins::Tell(const wxString& text, const wxString& caption) {
  MessageRequest request;
  request.parent = this;
  request.text = text;
  request.caption = caption;
  request.style = wxOK | wxCENTRE;
  Prompts::Current().message(request);
}

void InstallPlugins::OnDownloadedFile(wxCommandEvent& event) {
  const Work work(*this);
  const RemoteMessages& m = RemoteMessages::Get();
  // Without a unit there is nobody to ask, and nothing but an action document (which
  // answers for itself) can be run.
  const bool unit = !storePage_.GetHost().empty();
  const bool utilityMode = unit && installer_.QueryUtilityMode();
  const wxString path = PathFromFileUrl(event.GetString());
  if (path.empty()) return;
  // Only what the browser window saved for this run is run or copied to the unit.
  if (!DownloadedFiles::Contains(path)) {
    Tell(wxString::Format(m.copyRefused, path), m.forvane);
    return;
  }
  if (installer_.RunAction(path)) return;
  if (!unit) {
    Tell(m.selectPelorin, "Message");
    return;
  }
  if (utilityMode) {
    MessageRequest request;
    request.parent = GetParent();
    request.text = m.alreadyUtilityMode;
    request.caption = m.forvane;
    request.style = wxYES_NO | wxICON_QUESTION;
    if (Prompts::Current().message(request) == wxID_YES) installer_.OpenUnitEditor();
    return;
  }
  installer_.RunInstallData(path);
}

void InstallPlugins::OnDiscTimer(wxTimerEvent&) {
  const Work work(*this);
  disc_.OnDiscTimer();
}

// Every page that finishes loading clears the status line.
void InstallPlugins::OnDocumentComplete(wxCommandEvent&) { SetStatus(wxString()); }

void InstallPlugins::OnClose(wxCloseEvent& event) {
  // Unit calls, downloads and boxes dispatch events: the dialog must outlive the
  // handler that waits in them. A close that cannot wait only hides the dialog until then.
  if (working_ > 0) {
    if (event.CanVeto())
      event.Veto();
    else
      Hide();
    closePending_ = true;
    return;
  }
  if (!installer_.ReleaseDisc(event.CanVeto())) {
    event.Veto();
    return;
  }
  released_ = true;
  disc_.StopDiscTimer();
  if (Destroy() && closeNotification_) closeNotification_(closeUserData_);
}

}  // namespace pelremote
