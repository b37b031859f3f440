#include "win/clock.h"

#include "tick_clock.h"

namespace win {

using detail::TickClock;

DWORD GetTickCount() { return static_cast<DWORD>(TickClock::Instance().Now()); }

std::uint64_t GetTickCount64() { return TickClock::Instance().Now(); }

void Sleep(DWORD ms) { TickClock::Instance().Sleep(ms); }

namespace headless {

void UseVirtualClock(bool on) { TickClock::Instance().UseVirtual(on); }

bool IsVirtualClock() { return TickClock::Instance().IsVirtual(); }

void AdvanceClock(DWORD ms) { TickClock::Instance().Advance(ms); }

void SetVirtualTime(std::uint64_t tick) { TickClock::Instance().SetVirtualNow(tick); }

}  // namespace headless
}  // namespace win
