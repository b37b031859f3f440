// Key and pointer state as the program asks for it.
#include "input_state.h"
#include "tick_clock.h"
#include "window_driver.h"
#include "win/input.h"

namespace win {

short GetAsyncKeyState(int vk) {
  if (vk <= 0 || vk >= 256) return 0;
  detail::TickClock::Instance().Advance(1);  // virtual clock: polling loops see time pass
  detail::Driver().Poll(GetCurrentThreadId());
  bool down;
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON)
    down = detail::Driver().AsyncKeyDown(vk);
  else
    down = detail::InputState::Instance().KeyDown(vk);
  return down ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int vk) { return detail::InputState::Instance().KeyStateOfThread(vk); }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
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
