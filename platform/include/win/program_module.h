#pragma once
// The program as a module found by its Windows file name. Programs name themselves the
// Windows way ("Sondrel.exe") while their Linux file carries no suffix ("Sondrel").
#include "win/api.h"
#include "win/module.h"

namespace PELORIN_PLATFORM_API win {

// True when `name` is the running program's file name, ignoring case and a ".exe"
// suffix on either side. A name with a '/' is a path, never a bare file name.
bool IsProgramFileName(const char* name);

// GetModuleHandle that also finds the program by its file name: null or the program's
// name gives the program itself; any other name is looked up as GetModuleHandle does.
HMODULE GetNamedModuleHandle(const char* moduleName);

}  // namespace win
