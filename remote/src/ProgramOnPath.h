#pragma once
// The programs of a Linux system the launchers use: found as a shell finds a command.
#include <wx/string.h>

namespace pelremote {

// The first file `name` in the folders of PATH; empty when none. One that cannot run is
// still the one the system has: starting it fails, and the person is told so.
wxString ProgramOnPath(const wxString& name);

}  // namespace pelremote
