#pragma once
// The process's critical-error mode: which system error boxes (such as "no disc in the
// drive") are kept from the user. Nothing here ever raises such a box; the mode is kept
// so that code which suppresses them and puts the mode back does so in the right order.
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
inline constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
inline constexpr UINT SEM_NOALIGNMENTFAULTEXCEPT = 0x0004;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

// Sets the mode and answers the one it replaces.
UINT SetErrorMode(UINT mode);

}  // namespace win
