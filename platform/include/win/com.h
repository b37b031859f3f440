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

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

inline constexpr GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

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

}  // namespace win
