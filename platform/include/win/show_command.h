#pragma once
// Show commands shared by window showing and program starting.
#include "win/api.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

}  // namespace win
