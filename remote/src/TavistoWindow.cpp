#include "TavistoWindow.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/uri.h>

#include "FailurePage.h"
#include "FileUrl.h"
#include "PlaceholderName.h"
#include "RemoteSettings.h"

namespace pelremote {

namespace {

bool IsTextSuffix(const wxString& suffix) {
  return suffix == "xml" || suffix == "txt" || suffix == "html" || suffix == "rtf";
}

// A path in the program's folder ("HTML/help.htm").
wxString ProgramPath(const wxString& relative) {
  const wxString folder = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
  wxString path = folder + wxFileName::GetPathSeparator() + relative;
  path.Replace("\\", "/");
  return path;
}

// "host" or "host:port" of a link, as the store's host setting names it.
wxString HostOf(const wxURI& uri) { return uri.HasPort() ? uri.GetServer() + ":" + uri.GetPort() : uri.GetServer(); }

// The kinds of address the window shows pages of.
bool IsShownScheme(const wxString& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "about";
}

// Two forms of one address: the browser reports "http://host?q" as "http://host/?q".
bool SameAddress(const wxString& a, const wxString& b) {
  const wxURI x(a);
  const wxURI y(b);
  const auto path = [](const wxURI& u) { return u.GetPath().empty() && u.HasServer() ? wxString("/") : u.GetPath(); };
  return x.GetScheme().CmpNoCase(y.GetScheme()) == 0 && HostOf(x).CmpNoCase(HostOf(y)) == 0 && path(x) == path(y) &&
         x.GetQuery() == y.GetQuery() && x.GetFragment() == y.GetFragment();
}

}  // namespace

wxString ExtensionForMimeType(const wxString& type) {
  if (type.EndsWith("/xml")) return "xml";
  if (type.EndsWith("/zip")) return "zip";
  if (type == "application/x-rpm" || type == "application/x-redhat-package-manager") return "rpm";
  if (type == "application/x-ole-storage" || type == "text/mspg-legacyinfo") return "msi";
  return wxString();
}

bool IsInstallerLink(const wxString& url) {
  const int dot = url.Find('.', true);
  if (dot == wxNOT_FOUND) return false;
  const wxString suffix = url.Mid(static_cast<std::size_t>(dot) + 1).Lower();
  return suffix == "xml" || suffix == "zip" || suffix == "rpm" || suffix == "dll" || suffix == "msi" || suffix == "exe";
}

wxString LocalPageUrl(const wxString& page) { return FileUrlFromPath(ProgramPath(page)); }

wxString LocalFileUrl(const wxString& path) { return FileUrlFromPath(path); }

TavistoWindow::TavistoWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : TavistoWindowInterface(parent, id, pos, size, style, "panel") {
  Bind(ActiveXEvent("BeforeNavigate2"), &TavistoWindow::OnBeforeNavigate, this);
  Bind(ActiveXEvent("NavigateError"), &TavistoWindow::OnNavigateError, this);
  Bind(ActiveXEvent("DocumentComplete"), &TavistoWindow::OnDocumentComplete, this);
}

void TavistoWindow::OpenUrl(const wxString& url) {
  // The browser asks before it goes, inside this call.
  ownNavigation_ = true;
  Navigate(url);
  ownNavigation_ = false;
}

wxString TavistoWindow::PageShown() const {
  if (!webBrowser_) return wxString();
  win::BSTR location = nullptr;
  if (win::FAILED(webBrowser_->get_LocationURL(&location)) || !location) return wxString();
  const wxString text = wxString::FromUTF8(win::Utf8FromBstr(location));
  win::SysFreeString(location);
  return text;
}

bool TavistoWindow::MayHandOverFiles(long flags) const {
  if (ownNavigation_) return true;
  // A page may hand over a file only when a person clicked its link, in the store's own
  // page or one of the program's, and not in a frame or by a script of it; the page is the
  // one the navigation came from, whatever the browser shows by now.
  if (!(flags & win::navHyperlink)) return false;
  const wxURI page(PageShown());
  const wxString scheme = page.GetScheme().Lower();
  if (scheme == "http" || scheme == "https") return HostOf(page).CmpNoCase(RemoteSettings::StoreHost()) == 0;
  if (scheme != "file") return false;
  const wxString path = PathFromFileUrl(PageShown());
  return !path.empty() && path.StartsWith(ProgramPath("HTML/")) && !path.Contains("/../");
}

bool TavistoWindow::ShowHtml(const wxString& html) { return LoadHtmlString(html); }

wxString TavistoWindow::Download(const wxString& link) {
  // Only the store may hand over files: any page the browser reaches could otherwise
  // make the program fetch and act on documents of its choosing.
  const wxString store = RemoteSettings::StoreHost();
  const wxURI uri(link);
  // A "forvane" link that names no server (the local pages' own) is the store's, wherever
  // the store is set to be.
  wxString url = link;
  if (uri.GetScheme().Lower() == "forvane" && uri.GetServer().empty() && !uri.HasUserInfo() && !uri.HasPort()) {
    url = "forvane://" + store + (uri.GetPath().StartsWith("/") ? "" : "/") + uri.GetPath();
    if (uri.HasQuery()) url += "?" + uri.GetQuery();
  }
  if (HostOf(wxURI(url)).CmpNoCase(store) != 0) {
    wxLogVerbose("Link to a file outside the store (%s) refused: %s", store, url);
    return wxString();
  }
  if (!fetch_.Get(url, wxString(), wxString(), true)) return wxString();
  const wxString suffix = ExtensionForMimeType(fetch_.GetContentType());
  return fetch_.SaveToTempFile(suffix, IsTextSuffix(suffix));
}

void TavistoWindow::OnBeforeNavigate(wxActiveXEvent& event) {
  TavistoNavigateEvent navigate(wxEVT_TAVISTO_NAVIGATE, 0);
  const wxString url = event["Url"].GetString();
  const wxString scheme = wxURI(url).GetScheme().Lower();
  // A page may not send the window to an address it never shows: the engine would only fail
  // on it (or hand it to another program).
  if (!ownNavigation_ && scheme != "forvane" && !IsShownScheme(scheme)) {
    wxLogVerbose("Address the window does not show refused: %s", url);
    event["Cancel"] = true;
    return;
  }
  // A name that belongs to no server is never handed to the page engine, which would look
  // it up; the program's own page says what is wrong instead.
  if ((scheme == "http" || scheme == "https") && IsPlaceholderName(wxURI(url).GetServer())) {
    wxLogVerbose("Address of a placeholder name not opened: %s", url);
    event["Cancel"] = true;
    CallAfter(&TavistoWindow::ShowPlaceholder, url);
    return;
  }
  if (scheme == "forvane" || (scheme == "http" && IsInstallerLink(url))) {
    if (!MayHandOverFiles(event["Flags"].GetLong())) {
      wxLogVerbose("Link to a file not followed by a person in the store's page refused: %s", url);
      event["Cancel"] = true;
      return;
    }
    navigate.SetIsFile(true);
    const wxString path = Download(url);
    if (path.empty()) {
      // Whatever failed, the browser must not go on to an address it cannot show.
      event["Cancel"] = true;
      return;
    }
    navigate.SetString(LocalFileUrl(path));
  } else {
    navigate.SetString(url);
  }
  navigate.SetEventObject(this);
  if (GetParent()) GetParent()->GetEventHandler()->ProcessEvent(navigate);
  if (navigate.IsVetoed())
    event["Cancel"] = true;
  else
    NavigationGoesAhead(url);
}

void TavistoWindow::NavigationGoesAhead(const wxString& url) {
  asked_ = url;
  failed_.clear();
  failureShown_ = false;
  failureShownAgain_ = false;
}

// The browser's own error page tells a person the engine's words and internal names: the
// program's page replaces it. Only the failure of the page that was asked for counts: a
// frame's failure keeps the page, and so does a load the browser gave up for the next one.
void TavistoWindow::OnNavigateError(wxActiveXEvent& event) {
  const wxString url = event["Url"].GetString();
  if (!event["Frame"].GetString().empty() || asked_.empty() || !SameAddress(url, asked_)) return;
  event["Cancel"] = true;
  failed_ = url;
  asked_.clear();
  // The browser loads its own page after this event: the program's comes after it.
  CallAfter(&TavistoWindow::ShowFailure);
}

void TavistoWindow::ShowFailure() {
  // A navigation that went ahead meanwhile ends the failure.
  if (failed_.empty()) return;
  const wxString host = HostOf(wxURI(failed_));
  const bool isStore = !host.empty() && host.CmpNoCase(RemoteSettings::StoreHost()) == 0;
  if (!ShowHtml(FailurePageHtml(failed_, isStore))) {
    failed_.clear();
    return;
  }
  if (failureShown_) return;
  failureShown_ = true;
  TellOwnerDocumentComplete();
}

void TavistoWindow::ShowPlaceholder(const wxString& url) {
  const wxString host = HostOf(wxURI(url));
  const wxString store = RemoteSettings::StoreHost();
  if (IsPlaceholderName(store) && host.CmpNoCase(store) == 0)
    ShowHtml(StoreNotSetPageHtml());
  else
    ShowHtml(FailurePageHtml(url, false));
}

void TavistoWindow::OnDocumentComplete(wxActiveXEvent& event) {
  // While a failure is shown the owner has heard of the one page it sees; the browser's own
  // page landing after the program's is replaced once more.
  if (!failed_.empty()) {
    if (failureShown_ && !failureShownAgain_ && SameAddress(event["Url"].GetString(), failed_)) {
      failureShownAgain_ = true;
      CallAfter(&TavistoWindow::ShowFailure);
    }
    return;
  }
  TellOwnerDocumentComplete();
}

void TavistoWindow::TellOwnerDocumentComplete() {
  wxCommandEvent complete(wxEVT_TAVISTO_DOCUMENT_COMPLETE, GetId());
  complete.SetEventObject(this);
  if (GetParent()) GetParent()->GetEventHandler()->ProcessEvent(complete);
}

}  // namespace pelremote
