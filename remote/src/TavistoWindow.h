#pragma once
// The browser window of the store (Forvane dialog) and of the help desk. Before the
// browser follows a link the window decides: "forvane" links and plain "http" links to
// installer files are downloaded here, from the store's own host only (a "forvane" link
// without a host means the store), and handed to the parent as a file URL with is-file
// set; other links go to the parent as they are. Files are taken only where the program
// opened the link itself or a person followed it in the store's page or the program's
// own. A page's address of a kind the window never shows (mail, unknown schemes) is
// refused, and so is an address of a placeholder name, which is never looked up. The parent's handlers run before the
// browser goes on and may veto it.
#include "TavistoWindowInterface.h"
#include "wxActiveXEvent.h"

#include "HTTPFetch.h"
#include "TavistoNavigateEvent.h"

#include <wx/string.h>

namespace pelremote {

class TavistoWindow : public TavistoWindowInterface {
 public:
  TavistoWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

  void OpenUrl(const wxString& url) override;
  bool ShowHtml(const wxString& html) override;

 private:
  void OnBeforeNavigate(wxActiveXEvent& event);
  void OnNavigateError(wxActiveXEvent& event);
  void OnDocumentComplete(wxActiveXEvent& event);
  // The file a link names, downloaded and saved; empty (the link cancelled) on failure.
  wxString Download(const wxString& link);
  // The address of the page the browser shows; while the browser asks about a navigation,
  // the page that navigation comes from.
  wxString PageShown() const;
  // Whether a navigation with these BeforeNavigate2 flags may hand a file over.
  bool MayHandOverFiles(long flags) const;
  // A new navigation goes ahead: whatever failed before is over.
  void NavigationGoesAhead(const wxString& url);
  // The program's page for the address that failed, in place of the browser's own.
  void ShowFailure();
  // The program's page for an address of a name no server has (the unset store's).
  void ShowPlaceholder(const wxString& url);
  void TellOwnerDocumentComplete();

  HTTPFetch fetch_;
  bool ownNavigation_ = false;
  // The address of the last navigation that went ahead; cleared once its failure is
  // being shown, so that a failure is answered once.
  wxString asked_;
  // The address that failed while its page is queued or shown, and whether the page has
  // been shown again because the browser's own page landed after it.
  wxString failed_;
  bool failureShown_ = false;
  bool failureShownAgain_ = false;
};

// The suffix a download of this content type is saved with; empty for none.
wxString ExtensionForMimeType(const wxString& type);
// Whether a plain "http" link names an installer file (its text after the last ".").
bool IsInstallerLink(const wxString& url);
// The address of a page in the program's folder ("HTML/help.htm").
wxString LocalPageUrl(const wxString& page);
// The address of a local file handed to the window's owner.
wxString LocalFileUrl(const wxString& path);

}  // namespace pelremote
