#pragma once
// Shared libraries as modules. An HMODULE is the loader's own handle of the library, so the
// same library gives the same HMODULE whether it came from LoadLibrary, GetModuleHandle or
// ModuleFromAddress, and whatever name or path found it.
#include <string>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// The generic function pointer: callers cast it to the entry point's real type, and this
// is the one type compilers accept that cast from without a warning.
using FARPROC = void (*)();

// dlopen with RTLD_NOW | RTLD_LOCAL; a name without '/' is searched as dlopen searches.
// Failures: ERROR_MOD_NOT_FOUND, ERROR_BAD_FORMAT (not a loadable ELF file for this machine),
// ERROR_PROC_NOT_FOUND (a symbol it needs is missing), ERROR_ACCESS_DENIED.
HMODULE LoadLibrary(const char* fileName);

// Drops one reference taken by LoadLibrary.
BOOL FreeLibrary(HMODULE module);

// An entry point exported by `module` itself. A decorated name "_Name@16" also finds "Name".
FARPROC GetProcAddress(HMODULE module, const char* procName);

// A library already loaded, by soname, file name or path; takes no reference.
// Null gives the program itself.
HMODULE GetModuleHandle(const char* moduleName);

// The path of `module` (null: the program). Returns the characters copied without the
// terminator; when `size` is too small the path is cut to size - 1 characters plus the
// terminator, and the result is `size` with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size);

// The module whose code or data contains `address`: how a library finds its own handle.
HMODULE ModuleFromAddress(const void* address);

// The loader's text for this thread's last module failure.
std::string LastModuleErrorText();

}  // namespace win
