// The layer's headers first: the toolkit's GTK headers define TRUE and FALSE as macros.
#include "TavistoWindow.h"

#include "ActionDocument.h"
#include "BrowserDialogSize.h"
#include "FileUrl.h"
#include "HelpDeskBrowser.h"
#include "ProgramOnPath.h"
#include "Prompts.h"

#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/intl.h>
#include <wx/uri.h>
#include <wx/utils.h>

namespace pelremote {

namespace {

constexpr int kBrowserId = 10002;
constexpr int kStatusBarId = 10012;

// The address tool as the system has it, on PATH; empty when there is none.
wxString AddressTool() { return ProgramOnPath("ipconfig"); }

// The tool's exit status; -1 when it could not be started.
long RunAddressTool(const wxString& tool, const char* option) {
  const wxScopedCharBuffer path = tool.utf8_str();
  const char* argv[] = {path.data(), option, nullptr};
  return wxExecute(argv, wxEXEC_SYNC);
}

}  // namespace

HelpDeskBrowser::HelpDeskBrowser(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
  Bind(wxEVT_CLOSE_WINDOW, &HelpDeskBrowser::OnClose, this);
  Bind(wxEVT_TAVISTO_NAVIGATE, &HelpDeskBrowser::OnNavigate, this);
  CreateControls();
  sizer_->SetSizeHints(this);

  SizeBrowserDialog(*this, *browser_);
  browser_->OpenUrl(LocalPageUrl("HTML/help.htm"));
}

void HelpDeskBrowser::CreateControls() {
  sizer_ = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer_);
  browser_ = new TavistoWindow(this, kBrowserId, wxDefaultPosition, wxSize(100, 100), wxBORDER_NONE);
  sizer_->Add(browser_, 1, wxEXPAND | wxALL, 5);
  statusBar_ = new wxStatusBar(this, kStatusBarId, wxSTB_SIZEGRIP | wxBORDER_NONE, "statusBar");
  statusBar_->SetFieldsCount(2);
  sizer_->Add(statusBar_, 0, wxEXPAND | wxALL, 5);
}

void HelpDeskBrowser::Tell(const wxString& text) {
  MessageRequest request;
  request.text = text;
  request.caption = "Message";
  request.style = wxOK | wxCENTRE;
  Prompts::Current().message(request);
}

void HelpDeskBrowser::OnNavigate(TavistoNavigateEvent& event) {
  const wxString text = event.GetString();
  if (text.empty() || !event.IsFile()) return;
  event.Veto();
  if (!text.Lower().EndsWith(".xml")) {
    Tell("Installers are not supported in Help Desk");
    return;
  }
  const wxString scheme = wxURI(text).GetScheme().Lower();
  const wxString path = scheme == "file" ? PathFromFileUrl(text) : text;
  ActionDocument document;
  if (path.empty() || !document.Load(path)) {
    Tell("Installers are not supported in Help Desk");
    return;
  }
  if (document.GetAction() == "refresh-ip") RenewIpAddress();
}

void HelpDeskBrowser::RenewIpAddress() {
  // Said as it went: a tool that is not there, or that failed, renewed nothing.
  const wxString tool = AddressTool();
  if (tool.empty()) {
    Tell(
        _("The IP address was not renewed: this computer has no address tool (ipconfig). Renew it from the "
          "desktop's network settings, or disconnect and reconnect the network."));
    return;
  }
  for (const char* option : {"/release", "/renew"}) {
    const long status = RunAddressTool(tool, option);
    if (status != 0) {
      Tell(wxString::Format(_("The IP address was not renewed: \"%s %s\" ended with status %ld."), tool, option,
                            status));
      return;
    }
  }
  Tell("The IP address has been renewed");
}

// A closed help window is destroyed, not hidden: each press of Help makes a new one, and
// hidden windows with live browsers would pile up.
void HelpDeskBrowser::OnClose(wxCloseEvent&) { Destroy(); }

}  // namespace pelremote
