// System metrics and colours of the window area.
#include <array>
#include <atomic>
#include <mutex>

#include "gdi_objects.h"
#include "input_state.h"
#include "window_driver.h"
#include "win/input.h"
#include "win/window.h"

namespace win {

namespace {

// Whether captions, frames and edges report a size. Atomic, so it can be switched while other
// threads read metrics.
std::atomic<bool> g_nonClientArea{true};

COLORREF SysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR:
      return RGB(200, 200, 200);
    case COLOR_BACKGROUND:
      return RGB(0, 78, 152);
    case COLOR_MENU:
      return RGB(240, 240, 240);
    case COLOR_WINDOW:
      return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME:
      return RGB(100, 100, 100);
    case COLOR_MENUTEXT:
      return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT:
      return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
      return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT:
      return RGB(255, 255, 255);
    case COLOR_BTNFACE:
      return RGB(212, 208, 200);
    case COLOR_BTNSHADOW:
      return RGB(128, 128, 128);
    case COLOR_GRAYTEXT:
      return RGB(128, 128, 128);
    case COLOR_BTNTEXT:
      return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT:
      return RGB(255, 255, 255);
    // An index without a colour of its own gets light grey, so GetSysColor has no failure result.
    default:
      return RGB(192, 192, 192);
  }
}

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return detail::Driver().ScreenWidth();
    case SM_CYSCREEN:
      return detail::Driver().ScreenHeight();
    case SM_CYCAPTION:
      // A caller that adds the caption and two fixed frames gets 20 + 3 + 3 = 26, and 0 with the
      // area switched off.
      return g_nonClientArea ? 20 : 0;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
      return g_nonClientArea ? 3 : 0;
    case SM_SWAPBUTTON:
      return detail::InputState::Instance().swapButtons ? 1 : 0;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return g_nonClientArea ? 2 : 0;
    // An unhandled index gives 0, which a caller cannot tell from a part that is switched off.
    default:
      return 0;
  }
}

void SetLayerNonClientArea(BOOL on) { g_nonClientArea = on != FALSE; }

BOOL LayerNonClientArea() { return g_nonClientArea ? TRUE : FALSE; }

DWORD GetSysColor(int index) { return SysColor(index); }

// Brushes are created on first use and kept for later calls, so callers asking for the same index
// share one handle.
HBRUSH GetSysColorBrush(int index) {
  static std::mutex mutex;
  static std::array<HBRUSH, 32> brushes{};
  // Keeps the index inside the array. Index 40 gives null here, although GetSysColor answers it
  // with grey.
  if (index < 0 || index >= 32) return nullptr;
  std::lock_guard lock(mutex);
  if (!brushes[index]) {
    HBRUSH b = CreateSolidBrush(SysColor(index));
    // Flagged before the handle is cached and handed out, because it is shared.
    if (auto o = gdi::Lookup(b)) o->stock = true;
    brushes[index] = b;
  }
  return brushes[index];
}

UINT GetDoubleClickTime() { return detail::InputState::Instance().doubleClickMs; }

BOOL SetDoubleClickTime(UINT ms) {
  // Zero restores the default of 500 ms.
  detail::InputState::Instance().doubleClickMs = ms == 0 ? 500 : ms;
  return TRUE;
}

}  // namespace win
