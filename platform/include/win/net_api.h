#pragma once
// Shared pieces of the network-management calls (shares and local accounts): status
// codes and the buffers the calls allocate. Names and texts travel as wide strings.
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

using NET_API_STATUS = DWORD;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPBYTE = BYTE*;

inline constexpr NET_API_STATUS NERR_Success = 0;
inline constexpr NET_API_STATUS NERR_DuplicateShare = 2118;
inline constexpr NET_API_STATUS NERR_UserNotFound = 2221;
inline constexpr NET_API_STATUS NERR_UserExists = 2224;
inline constexpr NET_API_STATUS NERR_NetNameNotFound = 2310;
inline constexpr NET_API_STATUS NERR_DeviceNotShared = 2311;

// Asks a call for everything it has in one buffer.
inline constexpr DWORD MAX_PREFERRED_LENGTH = 0xFFFFFFFF;

// Frees a buffer a network-management call returned; null is allowed.
NET_API_STATUS NetApiBufferFree(void* buffer);

}  // namespace win
