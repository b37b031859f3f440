// Key and pointer state as the program asks for it.
#include <atomic>

#include "input_state.h"
#include "tick_clock.h"
#include "window_driver.h"
#include "win/input.h"
#include "win/testing/input.h"

namespace win {

namespace {

// Counts the reads that found a mouse button down, not all reads.
std::atomic<long> g_buttonDownReads{0};

}  // namespace

long testing::ButtonDownReads() { return g_buttonDownReads.load(); }

// Moves the clock, then polls, then reads, so an event that falls due with this very step is
// already seen. Codes outside 1 to 255 return 0 without moving the clock.
short GetAsyncKeyState(int vk) {
  if (vk <= 0 || vk >= 256) return 0;
  detail::TickClock::Instance().Advance(1);  // virtual clock: polling loops see time pass
  detail::Driver().Poll(GetCurrentThreadId());
  bool down;
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
    down = detail::Driver().AsyncKeyDown(vk);
    if (down && (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON)) ++g_buttonDownReads;
  } else {
    down = detail::InputState::Instance().KeyDown(vk);
  }
  // 0x8000 is the sign bit of a short, so a key that is down reads as negative. The low bit stays
  // 0.
  return down ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int vk) { return detail::InputState::Instance().KeyStateOfThread(vk); }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  // Time passes here too, so a loop that only watches the pointer still reaches the next scripted
  // event.
  detail::TickClock::Instance().Advance(1);
  detail::Driver().Poll(GetCurrentThreadId());
  *point = detail::Driver().PointerNow();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  detail::Driver().MovePointer(POINT{x, y});
  return TRUE;
}

}  // namespace win
