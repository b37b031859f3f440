#pragma once
// The COM vocabulary that every COM-style area builds on (drag and drop, the browser
// control, the RTAS library's unknown): interface and class ids, result codes and the
// IUnknown shape. Nothing here starts a COM runtime; ole.h counts initialisations.
//
// Reference counting, as the system's objects keep it:
// - an object starts with one reference, owned by whoever created it;
// - AddRef and Release answer the new count; the Release that reaches 0 destroys the
//   object, so the caller touches it no more after that call;
// - QueryInterface answers E_POINTER for a null out pointer; for an id the object does not
//   have it sets the out pointer to null and answers E_NOINTERFACE; on success it hands out
//   the interface with one reference taken through it;
// - whoever keeps an interface pointer (a registration, a field) takes its own reference
//   and releases it when it lets go.
#include <cstddef>
#include <string>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IMalloc{0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as class keys name classes.
std::string StringFromGUID(const GUID& guid);
// Reads that form (braces required, hex digits in either case); false leaves *guid alone.
bool GUIDFromString(const char* text, GUID* guid);

// The first three slots of every COM interface. Objects are destroyed by their last
// Release, never through this type.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The task allocator: one process-wide object whose count never destroys it.
class IMalloc : public IUnknown {
 public:
  virtual void* Alloc(std::size_t bytes) = 0;
  virtual void* Realloc(void* block, std::size_t bytes) = 0;
  virtual void Free(void* block) = 0;
  // -1 for a block this allocator did not hand out.
  virtual std::size_t GetSize(void* block) = 0;
  // 1 for a live block of this allocator, 0 for any other pointer.
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;

 protected:
  ~IMalloc() = default;
};

inline constexpr DWORD MEMCTX_TASK = 1;
// Only the task context exists; anything else gives E_INVALIDARG and a null *malloc.
HRESULT CoGetMalloc(DWORD memoryContext, IMalloc** malloc);
void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* block);

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;

// Classes come from the built-in table (the shell link) or from an in-process module
// named by the default value of "Software\Classes\CLSID\{...}\InprocServer32", read
// under HKEY_CURRENT_USER first and HKEY_LOCAL_MACHINE after; the web-browser control
// (win/web_browser.h), part of the system, is found beside this library when no key
// names it. The module is loaded once
// per process and kept; its "DllGetClassObject" hands out the class factory. Only
// in-process contexts can be served: a context without CLSCTX_INPROC_SERVER gives
// REGDB_E_CLASSNOTREG. Needs COM initialised on the calling thread.
HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, void* serverInfo, const IID& iid, void** object);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object);

// What an in-process module exports under the name "DllGetClassObject".
using DllGetClassObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);

}  // namespace win
