#pragma once
// The layer's one clock: milliseconds since the layer started, real or virtual.
//
// One rule decides which waits and queries follow the virtual clock:
// - Tick queries and timers follow it: GetTickCount, GetTickCount64, message times,
//   thread and window timers, and the clock-time deadlines of the pumps (PumpMessages,
//   the virtual deadline of PumpUntil). A test moves it (win/testing/clock.h), or an idle
//   pump moves it to the next due timer, so timer logic runs without waiting.
// - A wait that another real thread or process must end waits in real time whatever the
//   clock: Sleep, WaitForSingleObject, and a pump or GetMessage waiting for another
//   thread's post (message.h). Lock polling such as a timed try-lock therefore gives
//   the holder its full time. The performance counter (perf.h) measures real time too.
#include <cstdint>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// Milliseconds since the layer started, as 32 bits: wraps after about 49.7 days.
DWORD GetTickCount();
// The same clock without the wrap.
std::uint64_t GetTickCount64();
// Suspends the thread for ms of real time (0 yields), under either clock; never moves
// the virtual clock.
void Sleep(DWORD ms);

}  // namespace win
