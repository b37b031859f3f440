#pragma once
// The name of this computer as the network knows it: the host name's first label in
// capitals and at most MAX_COMPUTERNAME_LENGTH characters, or the name a test set in
// $WIN_ROOT (testing/computer_name.h).
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// *size is the buffer's size in characters. On success the name and its NUL are copied
// and *size is the name's length. A buffer too small gives FALSE, ERROR_BUFFER_OVERFLOW
// and the size needed (with the NUL) in *size; a host name that cannot be read gives
// FALSE with the last error from the system.
BOOL GetComputerName(char* buffer, DWORD* size);

}  // namespace win
