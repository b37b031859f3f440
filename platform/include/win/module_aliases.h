#pragma once
// Windows library names on Linux: "X.dll" is the shared object "libX.so". Code that names an
// engine or support library the Windows way finds it through these calls.
#include <string>

#include "win/api.h"
#include "win/module.h"

namespace PELORIN_PLATFORM_API win {

// "DAE.dll" / "dae.DLL" → "libDAE.so" / "libdae.so"; any other name is returned unchanged.
std::string SharedObjectName(const char* dllName);

// A library already loaded, looked up by its Windows name (mapped as above, then matched by
// soname, file name or path); takes no reference and loads nothing.
HMODULE GetModuleHandleA(const char* moduleName);

// LoadLibrary of the mapped name. A bare name is searched as dlopen searches; callers that
// must not search pass an absolute path.
HMODULE LoadLibraryA(const char* fileName);

}  // namespace win
