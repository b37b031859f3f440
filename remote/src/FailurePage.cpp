/*
 * Builds the small HTML pages shown when an address cannot be opened or the store's is not set.
 * Each public function picks a heading, an advice and perhaps an address to try again, all as
 * plain text. ProgramPageHtml then escapes these and puts them into one fixed layout.
 */
#include "FailurePage.h"

#include <wx/filename.h>
#include <wx/uri.h>

#include "FileUrl.h"
#include "RemoteMessages.h"
#include "RemoteSettings.h"
#include "win/paths.h"

namespace pelremote {

namespace {

// Works character by character, so an ampersand it has just written is not escaped again. Single
// quotes pass unchanged: the result fits element text and double-quoted attributes only.
wxString Escaped(const wxString& text) {
  wxString out;
  for (const wxUniChar c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// Takes plain text; a caller that escaped it first would show the entities to the reader. An empty
// `advice` or `again` leaves out its paragraph.
wxString ProgramPageHtml(const wxString& what, const wxString& advice, const wxString& again) {
  wxString html = "<head><meta charset=\"utf-8\"><title>" + Escaped(what) +
                  "</title></head><body style=\"font-family:'Liberation Sans',Arial,sans-serif;margin:24px\">"
                  "<h3>" +
                  Escaped(what) + "</h3>";
  if (!advice.empty()) html += "<p>" + Escaped(advice) + "</p>";
  if (!again.empty())
    html += "<p><a href=\"" + Escaped(again) + "\">" + Escaped(RemoteMessages::Get().tryAgain) + "</a></p>";
  return html + "</body></html>";
}

}  // namespace

wxString FailurePageHtml(const wxString& url, bool isStore) {
  const RemoteMessages& m = RemoteMessages::Get();
  const wxURI uri(url);
  const wxString scheme = uri.GetScheme().Lower();
  wxString what;
  wxString advice;
  // The "file" test comes first, so a local page gets the reinstall advice even when `isStore` is
  // true.
  bool again = true;
  if (scheme == "file") {
    // A page of the program's own folder: the connection has nothing to do with it.
    what = wxString::Format(m.localPageMissing, wxFileName(PathFromFileUrl(url)).GetFullName());
    advice = m.reinstallProgram;
    again = false;
  } else if (!isStore && uri.GetServer().empty()) {
    // An address of no host (mail, unknown kinds): nothing to reach, nothing to try again.
    what = wxString::Format(m.addressUnreachable, url);
    again = false;
  } else {
    what = isStore ? m.storeUnreachable : wxString::Format(m.siteUnreachable, uri.GetServer());
    advice = m.checkConnection;
  }
  return ProgramPageHtml(what, advice, again ? url : wxString());
}

wxString StoreNotSetPageHtml() {
  const RemoteMessages& m = RemoteMessages::Get();
  wxString key = wxString("HKEY_CURRENT_USER\\") + RemoteSettings::kKey;
  // Where a person finds that key on this computer.
  wxString folder = wxString::FromUTF8(win::WinRoot()) + "/registry/" + key;
  // The key is written with backslashes; turned into slashes, it reads as a folder path.
  folder.Replace("\\", "/");
  return ProgramPageHtml(m.storeNotSet, wxString::Format(m.setStoreAddress, key + " (" + folder + ")"), wxString());
}

}  // namespace pelremote
