// An in-process server for the class lookup tests: one class whose objects persist
// nothing and report their class id.
#include <atomic>

#include "win/ole_objects.h"

namespace {

// The one class id this server knows. DllGetClassObject matches requests against it and GetClassID
// reports it, so both stay in step.
constexpr win::CLSID kClass{0x5E1D0C41, 0x7A3B, 0x4C55, {0x9E, 0x21, 0x3D, 0x60, 0x8F, 0x11, 0xA2, 0x07}};

// Heap object that starts with one reference, owned by whoever made it, and deletes itself in the
// Release that brings the count to 0.
class Persisting final : public win::IPersistStreamInit {
 public:
  win::HRESULT QueryInterface(const win::IID& iid, void** object) override {
    if (!object) return win::E_POINTER;
    if (iid == win::IID_IUnknown || iid == win::IID_IPersistStreamInit) {
      *object = static_cast<win::IPersistStreamInit*>(this);
      // The pointer handed out carries its own reference, which the caller must release.
      AddRef();
      return win::S_OK;
    }
    *object = nullptr;
    return win::E_NOINTERFACE;
  }
  win::ULONG AddRef() override { return ++count_; }
  win::ULONG Release() override {
    // The result is kept in a local because count_ is gone once the object is deleted.
    win::ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  win::HRESULT GetClassID(win::CLSID* clsid) override {
    if (!clsid) return win::E_POINTER;
    *clsid = kClass;
    return win::S_OK;
  }
  win::HRESULT Load(win::IStream*) override { return win::S_OK; }
  win::HRESULT InitNew() override { return win::S_OK; }

 private:
  // Private, so that an object can end only through Release.
  ~Persisting() = default;
  std::atomic<win::ULONG> count_{1};
};

class Factory final : public win::IClassFactory {
 public:
  win::HRESULT QueryInterface(const win::IID& iid, void** object) override {
    if (!object) return win::E_POINTER;
    if (iid == win::IID_IUnknown || iid == win::IID_IClassFactory) {
      *object = static_cast<win::IClassFactory*>(this);
      return win::S_OK;
    }
    *object = nullptr;
    return win::E_NOINTERFACE;
  }
  // The factory is a static object of the module, which stays loaded.
  win::ULONG AddRef() override { return 2; }
  win::ULONG Release() override { return 1; }
  win::HRESULT CreateInstance(win::IUnknown* outer, const win::IID& iid, void** object) override {
    if (!object) return win::E_POINTER;
    *object = nullptr;
    // The outer object is refused because Persisting does not support being part of another.
    if (outer) return win::CLASS_E_NOAGGREGATION;
    auto* made = new Persisting;
    win::HRESULT hr = made->QueryInterface(iid, object);
    // Drops the creation reference. After a successful query the count goes from 2 to 1 and the
    // caller owns the object; after a refused id it goes from 1 to 0 and the object is deleted.
    made->Release();
    return hr;
  }
  win::HRESULT LockServer(win::BOOL) override { return win::S_OK; }
};

Factory factory;

}  // namespace

// Exported under its unmangled C name, so that it can be found by name in the loaded library.
extern "C" __attribute__((visibility("default"))) win::HRESULT DllGetClassObject(const win::CLSID& clsid,
                                                                                 const win::IID& iid, void** object) {
  if (!object) return win::E_POINTER;
  *object = nullptr;
  if (!(clsid == kClass)) return win::CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, object);
}
