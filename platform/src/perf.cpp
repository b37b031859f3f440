/*
 * Both functions work in nanoseconds of the monotonic clock: a count difference divided by the
 * fixed frequency gives seconds, and a null pointer gives FALSE.
 */
#include "win/perf.h"

#include <ctime>

namespace win {

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1'000'000'000;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  return TRUE;
}

}  // namespace win
