#pragma once
// Shared libraries as modules. An HMODULE is the loader's own handle of the library, so the
// same library gives the same HMODULE whether it came from LoadLibrary, GetModuleHandle or
// ModuleFromAddress, and whatever name or path found it.
//
// LoadLibrary and GetModuleHandle read a module name the way the system does, in this order:
// - a name with a '/' is a path and is used as given;
// - a built-in module ("msimg32.dll", any case) is this layer's own library, whose entry
//   points "AlphaBlend" and "TransparentBlt" are the layer's blits; it is never unloaded,
//   so entry points kept after FreeLibrary cannot dangle;
// - the running program's file name, with or without ".exe" (IsProgramFileName), is the
//   program itself;
// - any other name is mapped by SharedObjectName ("DAE.dll" is "libDAE.so") and searched
//   as dlopen searches. Callers that must not search pass an absolute path.
#include <string>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// The generic function pointer: callers cast it to the entry point's real type, and this
// is the one type compilers accept that cast from without a warning.
using FARPROC = void (*)();

// Takes a reference to the named module, loading it with dlopen (RTLD_NOW | RTLD_LOCAL)
// when it is not loaded yet; a relative path is made absolute first. Failures:
// ERROR_MOD_NOT_FOUND, ERROR_BAD_FORMAT (not a loadable ELF file for this machine),
// ERROR_PROC_NOT_FOUND (a symbol it needs is missing), ERROR_ACCESS_DENIED.
HMODULE LoadLibrary(const char* fileName);

// Drops one reference taken by LoadLibrary.
BOOL FreeLibrary(HMODULE module);

// An entry point exported by `module` itself. A decorated name "_Name@16" also finds "Name".
FARPROC GetProcAddress(HMODULE module, const char* procName);

// A module already loaded, named as LoadLibrary names it and matched by soname, file name or
// path; takes no reference and loads nothing. Null gives the program itself.
HMODULE GetModuleHandle(const char* moduleName);

// "DAE.dll" / "dae.DLL" / "/opt/x/DSI.dll" → "libDAE.so" / "libdae.so" / "/opt/x/libDSI.so";
// any other name is returned unchanged. For callers that build a path from a library's
// Windows name.
std::string SharedObjectName(const char* dllName);

// True when `name` is the running program's file name, ignoring case and a ".exe"
// suffix on either side. A name with a '/' is a path, never a bare file name.
bool IsProgramFileName(const char* name);

// The path of `module` (null: the program). Returns the characters copied without the
// terminator; when `size` is too small the path is cut to size - 1 characters plus the
// terminator, and the result is `size` with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size);

// The module whose code or data contains `address`: how a library finds its own handle.
HMODULE ModuleFromAddress(const void* address);

// The loader's text for this thread's last module failure.
std::string LastModuleErrorText();

}  // namespace win
