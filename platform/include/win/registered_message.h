#pragma once
// Messages registered by name: one number per name, the same in every process that uses
// the same $WIN_ROOT (the numbers are kept in a table there).
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// The first and last numbers handed out.
inline constexpr UINT kFirstRegisteredMessage = 0xC000;
inline constexpr UINT kLastRegisteredMessage = 0xFFFF;

// The number of the message `name` (names compare ignoring ASCII case), registering it
// on first use. 0 with the last error set for a null or empty name or one holding a
// control character (ERROR_INVALID_PARAMETER), when every number is taken
// (ERROR_NOT_ENOUGH_MEMORY) or when the table cannot be kept.
UINT RegisterWindowMessage(const char* name);

}  // namespace win
