#include "TavistoWindow.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/uri.h>

#include "FileUrl.h"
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
  if (navigate.IsVetoed()) event["Cancel"] = true;
}

// A failed navigation shows in the page itself; the owners have nothing to do.
void TavistoWindow::OnNavigateError(wxActiveXEvent&) {}

void TavistoWindow::OnDocumentComplete(wxActiveXEvent&) {
  wxCommandEvent complete(wxEVT_TAVISTO_DOCUMENT_COMPLETE, GetId());
  complete.SetEventObject(this);
  if (GetParent()) GetParent()->GetEventHandler()->ProcessEvent(complete);
}

}  // namespace pelremote
