#pragma once
// The layer's one clock: milliseconds since the layer started, real or virtual.
#include <cstdint>

#include "win/types.h"

namespace win {

// Milliseconds since the layer started, as 32 bits: wraps after about 49.7 days.
DWORD GetTickCount();
// The same clock without the wrap.
std::uint64_t GetTickCount64();
// Real clock: suspends the thread for ms (0 yields). Virtual clock: advances it by ms
// and returns at once.
void Sleep(DWORD ms);

// Control of the virtual clock, for tests and the headless driver. The variable
// PELORIN_VIRTUAL_CLOCK=1 selects it when the layer starts.
namespace headless {

// Switching keeps the tick continuous: it never jumps backwards.
void UseVirtualClock(bool on);
bool IsVirtualClock();
// Moves the virtual clock forward; no effect on the real clock.
void AdvanceClock(DWORD ms);
// Sets the virtual clock to an absolute tick, e.g. just below 2^32 to test the wrap.
// Meant for the start of a test: timers keep their absolute due ticks.
void SetVirtualTime(std::uint64_t tick);

}  // namespace headless
}  // namespace win
