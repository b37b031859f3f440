#pragma once
// Control of the virtual clock (win/clock.h), for tests and the headless driver. Every
// process starts on the real clock: no environment a person's programs inherit can stop it.
#include <cstdint>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {
namespace headless {

// Switching keeps the tick continuous: it never jumps backwards.
void UseVirtualClock(bool on);
bool IsVirtualClock();
// Moves the virtual clock forward; no effect on the real clock.
void AdvanceClock(DWORD ms);
// Sets the virtual clock to an absolute tick, e.g. just below 2^32 to test the wrap.
// Meant for the start of a test: timers keep their absolute due ticks.
void SetVirtualTime(std::uint64_t tick);

// Real-time bound of waits under the virtual clock (default 30,000 ms).
void SetWatchdogLimit(DWORD realMs);
DWORD WatchdogLimit();

}  // namespace headless
}  // namespace win
