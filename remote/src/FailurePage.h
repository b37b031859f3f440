#pragma once
// The page the store and help windows show when an address cannot be opened, in place of
// the page engine's own: what could not be opened, as a person knows it, and what to do.
#include <wx/string.h>

namespace pelremote {

// `url` is the address that failed; `isStore` tells that it is the store's.
wxString FailurePageHtml(const wxString& url, bool isStore);
// The page shown in place of the store while its address is the placeholder the program
// comes with: that it is not set, and where to set it.
wxString StoreNotSetPageHtml();

}  // namespace pelremote
