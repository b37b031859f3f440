#pragma once
// The high-resolution performance counter: the monotonic clock in nanoseconds. Real time
// under either clock (clock.h): it times work, and the virtual clock stands still
// between polls.
#include <cstdint>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

using LONGLONG = std::int64_t;

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

// Counts per second: always 1,000,000,000.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The current count. Both return FALSE only for a null argument.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);

}  // namespace win
