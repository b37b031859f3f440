#pragma once
// The programs of a Linux system the launchers use: found as a shell finds a command.
#include <wx/string.h>

namespace pelremote {

// The first file `name` in PATH's absolute folders; empty when none. Relative entries,
// which name the working folder, are passed over, and so are folders of that name and
// files another user could have put or changed (win/program_trust.h). A file that cannot
// run is still the one the system has: starting it fails, and the person is told so.
wxString ProgramOnPath(const wxString& name);

}  // namespace pelremote
