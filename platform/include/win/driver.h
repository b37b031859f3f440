#pragma once
// Which driver shows the windows of this process. The headless driver is the default;
// the X11 driver is chosen explicitly (a program option or PELORIN_WINDOW_DRIVER=x11; any
// other value of that variable is refused with a message), never merely because DISPLAY
// is set. One driver per process, chosen before the first
// window is created; the one exception: an outside host's X window handed over as a
// parent brings in the X11 driver by itself while no headless window is on show.
#include <string>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

enum class WindowDriver { Headless, X11 };

// Opens the X display (null: $PELORIN_X11_DISPLAY, else $DISPLAY) when X11 is asked
// for. False, with the reason in *why, when the display cannot be opened or windows
// already exist; the driver then stays as it was.
bool SelectWindowDriver(WindowDriver driver, const char* display = nullptr, std::string* why = nullptr);
WindowDriver CurrentWindowDriver();

// True when `hwnd` lies inside a window of another X client: the parent an outside host
// handed over (an X window id given where a parent window is asked for). Such a host
// never pumps this layer's queue, so whoever owns the window has to.
bool InForeignWindow(HWND hwnd);

}  // namespace win
