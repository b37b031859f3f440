// Class lookup: the built-in classes, then in-process modules named by the registry.
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

#include "builtin_classes.h"
#include "win/com.h"
#include "win/dragdrop.h"
#include "win/error.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/testing/headless.h"
#include "win/web_browser.h"

namespace win {

namespace {

// The module named by a class key of one hive; empty when the hive has no such class.
std::string ServerPath(HKEY hive, const CLSID& clsid) {
  const std::string subKey = "Software\\Classes\\CLSID\\" + StringFromGUID(clsid) + "\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyEx(hive, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  std::string path;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    path.resize(size);
    if (RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path.data()), &size) != ERROR_SUCCESS)
      path.clear();
    path.resize(path.empty() ? 0 : size);
    while (!path.empty() && path.back() == '\0') path.pop_back();
  }
  RegCloseKey(key);
  return path;
}

// Servers stay loaded for the life of the process: the objects they made may outlive
// any caller's interest in the module, as with the system's own in-process servers.
HMODULE KeptServer(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, HMODULE> servers;
  std::lock_guard guard(lock);
  auto found = servers.find(path);
  if (found != servers.end()) return found->second;
  HMODULE module = LoadLibrary(path.c_str());
  if (module) servers.emplace(path, module);
  return module;
}

// The web-browser control is part of the system, registered or not: its module ships
// beside this library.
std::string SystemServerPath(const CLSID& clsid) {
  if (!(clsid == CLSID_WebBrowser)) return {};
  char self[MAX_PATH];
  const DWORD length =
      GetModuleFileName(ModuleFromAddress(reinterpret_cast<const void*>(&SystemServerPath)), self, sizeof self);
  if (length == 0 || length >= sizeof self) return {};
  std::string path(self, length);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  path = path.substr(0, slash + 1) + "libpelorin-browser.so";
  return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

}  // namespace

HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, void*, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (headless::ComInitCount() == 0) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path = ServerPath(HKEY_CURRENT_USER, clsid);
  if (path.empty()) path = ServerPath(HKEY_LOCAL_MACHINE, clsid);
  if (path.empty()) path = SystemServerPath(clsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  HMODULE module = KeptServer(path);
  if (!module) return CO_E_DLLNOTFOUND;
  auto entry = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  if (!entry) return CO_E_ERRORINDLL;
  return entry(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (headless::ComInitCount() == 0) return CO_E_NOTINITIALIZED;
  if (clsid == CLSID_ShellLink) return detail::CreateShellLink(outer, iid, object);
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  factory->Release();
  return hr;
}

}  // namespace win
