#pragma once
// COM and OLE initialisation of the calling thread. Nothing here starts a real COM
// runtime: each thread keeps counters that the matching uninitialise calls undo, and
// tests read them to check that every initialise has its uninitialise.
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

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

// S_OK for the thread's first initialisation, S_FALSE when it was already initialised.
// OleInitialize also initialises COM, as the system does.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

}  // namespace win
