#pragma once
// Test hooks of the X11 driver: what stands in this layer for an outside host's window,
// and what it has sent.
#include <cstdint>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// The top-level standing for the X window `xid` that a host handed over as a parent
// (its picture is what the layer shows inside that window); null when there is none.
HWND ForeignParentWindow(unsigned long xid);

// Pixels the driver has put into real windows since the process started.
std::uint64_t X11PixelsPut();

}  // namespace testing
}  // namespace win
