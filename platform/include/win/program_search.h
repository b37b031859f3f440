#pragma once
// Where a program is found by its name. Never in the working folder: a host's working
// folder holds whatever its sessions and downloads put there, and a program found there
// would run with our caller's trust. Only absolute places count, and only files this
// process may run: anything else on the way (a folder, a file without execute permission,
// a relative PATH entry) is passed over, as a shell passes it over, and so is a program
// another user could have put or changed there (win/program_trust.h).
#include <string>
#include <vector>

#include "win/api.h"

namespace PELORIN_PLATFORM_API win {

// True for an absolute path to a regular file (links followed) this process may execute
// and only the person or root can change (WhyNotTrusted is empty).
bool IsRunnableFile(const std::string& path);

// PATH's absolute folders in order; empty and relative entries, which name the working
// folder, are left out.
std::vector<std::string> SearchPathFolders();

// The first runnable `folder/name` over SearchPathFolders(); empty when none.
std::string FindOnSearchPath(const std::string& name);

// The program `name`'s App Paths entry names ("<name>.exe" under
// SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths, the user's key before the
// machine's), one pair of surrounding quotes taken off, when it is runnable; else empty.
std::string AppPathsProgram(const std::string& name);

}  // namespace win
