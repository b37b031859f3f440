/*
 * Provides the Windows module calls on top of the dynamic loader, with the loader's own handle
 * serving as the HMODULE. LoadLibrary and GetModuleHandle turn a name into a target through
 * TargetOf and pass it to dlopen, while calls that are given a module check it with IsModule
 * before using it. The handle is also read as a link_map pointer, which is how symbols and file
 * names are tied to their module. Load and lookup failures go through Fail, which sets the last
 * error and keeps a text for the same thread.
 */
#include "win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "loaded_modules.h"
#include "win/error.h"
#include "win/paths.h"

namespace win {

namespace {

// Successful calls do not clear it, so it is meaningful only right after a failure.
thread_local std::string t_lastModuleError;

DWORD Fail(DWORD code, std::string text) {
  t_lastModuleError = std::move(text);
  SetLastError(code);
  return code;
}

// dlerror hands out its message once and then forgets it; with none pending the fallback is used.
std::string TakeDlError(const std::string& fallback) {
  const char* text = dlerror();
  return text ? text : fallback;
}

// Sorts a loader message ("<file>: <reason>") into the nearest last-error code. The file
// name is left out so that a path cannot look like a reason.
DWORD ClassifyLoadError(const std::string& name, const std::string& message) {
  std::string text = message;
  if (text.starts_with(name + ": ")) text.erase(0, name.size() + 2);
  static constexpr const char* kBadFormat[] = {
      "invalid ELF header",  "wrong ELF class",         "file too short",        "ELF file",
      "ELF load command",    "only ET_DYN and ET_EXEC", "not the expected size", "cannot dynamically load",
      "unsupported version",
  };
  // The first match wins. "cannot open shared object file: No such file or directory" matches no
  // marker and ends as ERROR_MOD_NOT_FOUND.
  for (const char* marker : kBadFormat) {
    if (text.find(marker) != std::string::npos) return ERROR_BAD_FORMAT;
  }
  if (text.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  if (text.find("Permission denied") != std::string::npos) return ERROR_ACCESS_DENIED;
  return ERROR_MOD_NOT_FOUND;
}

HMODULE ToModule(void* handle) { return reinterpret_cast<HMODULE>(handle); }

// Opened once and kept, so that the other functions can compare a module with this one handle.
void* ProgramHandle() {
  static void* program = dlopen(nullptr, RTLD_NOW);
  return program;
}

std::string ProgramPath() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long path silently and adds no terminator. A result that fills the buffer
    // may be cut, so it is read again with 512 bytes, then 1024 and so on.
    if (static_cast<std::size_t>(n) < buffer.size()) return buffer.substr(0, static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

bool IsModule(HMODULE module) {
  return module && (module == ToModule(ProgramHandle()) || detail::IsLoadedModule(module));
}

// "_Name@16" (or "Name@16") gives "Name"; other names give nothing.
std::string Undecorated(const char* name) {
  std::string text(name);
  std::size_t at = text.rfind('@');
  // "@8" and "Name@" are no decorated names.
  if (at == std::string::npos || at == 0 || at + 1 == text.size()) return {};
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return {};
  }
  std::size_t start = text[0] == '_' ? 1 : 0;
  // "_@8" would leave an empty name. For "_Open@16" at is 5 and start is 1, which gives "Open".
  if (at <= start) return {};
  return text.substr(start, at - start);
}

// Stand-in modules this layer serves from its own library.
constexpr const char* kBuiltInModules[] = {"msimg32.dll"};

bool IsBuiltInModule(const char* name) {
  for (const char* builtIn : kBuiltInModules) {
    if (strcasecmp(name, builtIn) == 0) return true;
  }
  return false;
}

// Looks up the library that contains LoadLibrary itself; empty when the loader cannot tell.
std::string OwnLibraryPath() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<const void*>(&LoadLibrary), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

// What a non-empty module name stands for: the program itself, or the file the loader opens.
struct ModuleTarget {
  bool program = false;
  std::string file;
};

// The order matters: a name with a slash is a path and is used unchanged, built-in names come
// before the program's own name, and only what is left is mapped, as "foo.dll" to "libfoo.so".
ModuleTarget TargetOf(const char* name) {
  if (std::strchr(name, '/')) return {false, name};
  if (IsBuiltInModule(name)) return {false, OwnLibraryPath()};
  if (IsProgramFileName(name)) return {true, {}};
  return {false, SharedObjectName(name)};
}

// dlsym also searches a library's dependencies; an entry point must be the module's own.
void* OwnSymbol(void* handle, const char* name) {
  dlerror();
  void* symbol = dlsym(handle, name);
  if (!symbol) return nullptr;
  Dl_info info;
  void* owner = nullptr;
  // The link map of the object that defines the symbol is compared with the handle, so a symbol
  // found in a dependency is refused.
  if (!dladdr1(symbol, &info, &owner, RTLD_DL_LINKMAP) || owner != handle) return nullptr;
  return symbol;
}

}  // namespace

HMODULE LoadLibrary(const char* fileName) {
  if (!fileName || !*fileName) {
    Fail(ERROR_INVALID_PARAMETER, "no library name given");
    return nullptr;
  }
  ModuleTarget target = TargetOf(fileName);
  // Takes no reference, which matches FreeLibrary leaving the program's handle alone.
  if (target.program) return ToModule(ProgramHandle());
  std::string name = target.file;
  if (name.empty()) {
    Fail(ERROR_MOD_NOT_FOUND, std::string(fileName) + ": the layer's own library cannot be found");
    return nullptr;
  }
  // A relative path is made absolute so that the module's file name stays a full path.
  if (name.find('/') != std::string::npos && name.front() != '/') name = FullPath(name);
  // Drops any older message, so that the text taken below belongs to this dlopen.
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps the
  // library's symbols from resolving those of libraries loaded afterwards.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::string text = TakeDlError(name + ": cannot be loaded");
    Fail(ClassifyLoadError(name, text), text);
    return nullptr;
  }
  return ToModule(handle);
}

BOOL FreeLibrary(HMODULE module) {
  // dlclose on a pointer that is no live handle is undefined, so the module is checked first.
  if (!IsModule(module)) {
    Fail(ERROR_MOD_NOT_FOUND, "not a loaded module");
    return FALSE;
  }
  if (module == ToModule(ProgramHandle())) return TRUE;  // the program is never unloaded
  dlerror();
  if (dlclose(module) != 0) {
    Fail(ERROR_MOD_NOT_FOUND, TakeDlError("the module cannot be released"));
    return FALSE;
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
  if (!IsModule(module)) {
    Fail(ERROR_MOD_NOT_FOUND, "not a loaded module");
    return nullptr;
  }
  // Ordinals (values below 0x10000 in place of a name) do not exist for ELF libraries.
  if (reinterpret_cast<std::uintptr_t>(procName) <= 0xFFFF) {
    Fail(ERROR_PROC_NOT_FOUND, "entry points are found by name only");
    return nullptr;
  }
  // The exact name is tried first, so a library that really exports a decorated name is served as
  // asked.
  void* symbol = OwnSymbol(module, procName);
  if (!symbol) {
    std::string plain = Undecorated(procName);
    if (!plain.empty()) symbol = OwnSymbol(module, plain.c_str());
  }
  if (!symbol) {
    Fail(ERROR_PROC_NOT_FOUND, std::string("undefined symbol: ") + procName);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandle(const char* moduleName) {
  if (!moduleName) return ToModule(ProgramHandle());
  if (!*moduleName) {
    Fail(ERROR_MOD_NOT_FOUND, "no module name given");
    return nullptr;
  }
  ModuleTarget target = TargetOf(moduleName);
  if (target.program) return ToModule(ProgramHandle());
  dlerror();
  // RTLD_NOLOAD gives a handle only if the library is already loaded.
  void* handle = target.file.empty() ? nullptr : dlopen(target.file.c_str(), RTLD_NOLOAD | RTLD_NOW);
  if (!handle) {
    Fail(ERROR_MOD_NOT_FOUND, TakeDlError(std::string(moduleName) + ": not loaded"));
    return nullptr;
  }
  dlclose(handle);  // NOLOAD still counts a reference; this lookup takes none
  return ToModule(handle);
}

// Returns the length without the terminator when the path fits. Otherwise the text is cut and size
// is returned with ERROR_INSUFFICIENT_BUFFER: a path of 10 characters in a buffer of 10 gives 9
// characters, a terminator and the result 10.
DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size) {
  std::string path;
  if (!module || module == ToModule(ProgramHandle())) {
    path = ProgramPath();
  } else if (!IsModule(module)) {
    Fail(ERROR_MOD_NOT_FOUND, "not a loaded module");
    return 0;
  } else {
    // An empty l_name is how the loader marks the main program, so the program's path is used
    // then.
    const char* name = reinterpret_cast<const link_map*>(module)->l_name;
    path = name && *name ? name : ProgramPath();
  }
  if (size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (path.size() < size) {
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(fileName, path.data(), size - 1);
  fileName[size - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

// The module is returned without a new reference, so the result is not to be paired with
// FreeLibrary.
HMODULE ModuleFromAddress(const void* address) {
  Dl_info info;
  void* map = nullptr;
  if (!address || !dladdr1(address, &info, &map, RTLD_DL_LINKMAP) || !map) {
    Fail(ERROR_MOD_NOT_FOUND, "the address lies in no loaded module");
    return nullptr;
  }
  return ToModule(map);
}

std::string LastModuleErrorText() { return t_lastModuleError; }

}  // namespace win
