// The module's entry point: the class factory of the web-browser control. The backend is
// read from the class key each time a control is made.
#include <strings.h>

#include "BrowserControl.h"
#include "win/error.h"
#include "win/registry.h"

namespace browser {

using namespace win;

namespace {

// The user's hive is asked before the machine's, and the first one holding a readable string
// decides. A user value of "other" therefore gives Engine even if the machine's says "scripted".
BrowserControl::Backend ConfiguredBackend() {
  const std::string classKey = "Software\\Classes\\CLSID\\" + StringFromGUID(CLSID_WebBrowser);
  for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(hive, classKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) continue;
    char value[32] = {};
    // One byte is held back so the zeroed buffer stays terminated even if the stored string has no
    // terminator. A value over 31 bytes makes the query fail, and the next hive is tried.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    const LONG err = RegQueryValueEx(key, "Backend", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (err == ERROR_SUCCESS && type == REG_SZ)
      return strcasecmp(value, "scripted") == 0 ? BrowserControl::Backend::Scripted : BrowserControl::Backend::Engine;
  }
  return BrowserControl::Backend::Engine;
}

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      // No AddRef is needed here, since the counts below are constants.
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is a static object of a module that stays loaded.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Aggregation is refused because the control keeps its own reference count and has no outer
    // object to defer to.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* control = new BrowserControl(ConfiguredBackend());
    HRESULT hr = static_cast<IOleObject*>(control)->QueryInterface(iid, object);
    // Drops the creator's reference. If QueryInterface succeeded, the caller's reference remains;
    // if it failed, this was the last one and the control goes away.
    static_cast<IOleObject*>(control)->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

Factory factory;

}  // namespace

}  // namespace browser

extern "C" __attribute__((visibility("default"))) win::HRESULT DllGetClassObject(const win::CLSID& clsid,
                                                                                 const win::IID& iid, void** object) {
  if (!object) return win::E_POINTER;
  *object = nullptr;
  // The output is already null here, so a caller asking for another class gets no stale pointer.
  if (!(clsid == win::CLSID_WebBrowser)) return win::CLASS_E_CLASSNOTAVAILABLE;
  return browser::factory.QueryInterface(iid, object);
}
