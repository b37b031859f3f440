#pragma once
// A reference to one OLE interface, released when the reference is reassigned or
// destroyed.
#include "win/com.h"

namespace pelremote {

template <class I>
class OleInterfacePtr {
 public:
  OleInterfacePtr() = default;
  // Takes over a reference the caller owns.
  explicit OleInterfacePtr(I* taken) : interface_(taken) {}
  OleInterfacePtr(const OleInterfacePtr& other) : interface_(other.interface_) {
    if (interface_) interface_->AddRef();
  }
  ~OleInterfacePtr() { Release(); }

  // The new interface is referenced before the old one is let go, so assigning a
  // reference to itself is safe.
  OleInterfacePtr& operator=(const OleInterfacePtr& other) {
    if (other.interface_) other.interface_->AddRef();
    Release();
    interface_ = other.interface_;
    return *this;
  }
  // Takes over a reference the caller owns.
  OleInterfacePtr& operator=(I* taken) {
    Release();
    interface_ = taken;
    return *this;
  }
  // Keeps its own reference to `shared`.
  void Share(I* shared) {
    if (shared) shared->AddRef();
    Release();
    interface_ = shared;
  }

  // An instance of `clsid` asked for `iid`, from an in-process server, handler, local
  // or remote server (context 23).
  win::HRESULT CreateInstance(const win::CLSID& clsid, const win::IID& iid) {
    Release();
    return win::CoCreateInstance(clsid, nullptr, 23, iid, reinterpret_cast<void**>(&interface_));
  }
  // `iid` of another object; the old interface is released first.
  win::HRESULT QueryInterface(const win::IID& iid, win::IUnknown* other) {
    Release();
    if (!other) return win::E_POINTER;
    return other->QueryInterface(iid, reinterpret_cast<void**>(&interface_));
  }
  void Release() {
    if (interface_) interface_->Release();
    interface_ = nullptr;
  }

  I* Get() const { return interface_; }
  I* operator->() const { return interface_; }
  bool Ok() const { return interface_ != nullptr; }
  explicit operator bool() const { return Ok(); }

 private:
  I* interface_ = nullptr;
};

}  // namespace pelremote
