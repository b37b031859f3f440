#pragma once
// Finds a top-level window of any program on the display by its title and, when
// asked, brings it to the front. Explorer mode matches a file-manager window whose
// title holds both the host and the drive name of a share path.
#include <wx/string.h>

namespace pelremote {

bool FindAndRaiseWindow(const wxString& title, bool raise, bool explorerMode);

}  // namespace pelremote
