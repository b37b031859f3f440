#pragma once
// Finds a top-level window of any program on the display by its title and, when
// asked, brings it to the front. Explorer mode matches a file-manager window whose
// title holds both the host and the drive name of a share path ("Pelorin HD on 10.0.0.7"
// as the desktop's file managers title a share), made by another program.
#include <wx/string.h>

namespace pelremote {

bool FindAndRaiseWindow(const wxString& title, bool raise, bool explorerMode);

// Whether a top-level window of the process `pid` shows (by its _NET_WM_PID): the window of
// a program whose title is its own.
bool HasWindowOfProcess(long pid);

}  // namespace pelremote
