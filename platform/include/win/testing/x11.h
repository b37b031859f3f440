#pragma once
// Test hook of the X11 driver: what stands in this layer for an outside host's window.
#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// The top-level standing for the X window `xid` that a host handed over as a parent
// (its picture is what the layer shows inside that window); null when there is none.
HWND ForeignParentWindow(unsigned long xid);

}  // namespace testing
}  // namespace win
