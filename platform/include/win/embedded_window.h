#pragma once
// A real X window at the place of a child window, for code of another toolkit that draws
// in an X window handed over as its parent (a plug-in written for other Linux hosts).
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// Under the X11 driver: the X id of a window standing where the child window `child`
// stands inside its top-level's X window, made on the first call and the same on later
// ones. It follows the child's moves, sizes, shows and hides and goes with it. 0 under the
// headless driver and for a top-level window or a handle that is no window.
unsigned long EmbedXWindow(HWND child);

}  // namespace win
