#pragma once
// Basic Windows-shaped types of the platform layer.
#include <cstddef>
#include <cstdint>

#include "win/api.h"

namespace PELORIN_PLATFORM_API win {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HRESULT = std::int32_t;
using WCHAR = char16_t;  // one UTF-16 unit

// wxWidgets defines TRUE and FALSE as macros with these same values; a source that includes it first
// keeps the macros.
#ifndef TRUE
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif

// Opaque handles. Each kind is its own pointer type so that they cannot be mixed up.
using HANDLE = void*;
struct HKEY__;
using HKEY = HKEY__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HWND__;
using HWND = HWND__*;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct POINT {
  LONG x;
  LONG y;
};

inline constexpr DWORD MAX_PATH = 4096;  // Linux paths; the system's old 260 would cut real paths
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

}  // namespace win
