#pragma once
// Wait slices of the pumps. Waits are sliced so that a change of clock mode or a
// virtual clock moved by another thread is noticed.
#include <chrono>

#include "win/types.h"

namespace win::detail {

inline constexpr std::chrono::milliseconds kVirtualWaitSlice{10};
inline constexpr std::chrono::milliseconds kRealWaitSlice{1000};
inline constexpr DWORD kDefaultWatchdogMs = 30000;

}  // namespace win::detail
