// Device capabilities and the scaling arithmetic that goes with them.
#include <cstdint>

#include "gdi_objects.h"
#include "window_driver.h"
#include "win/gdi.h"

namespace win {

// The context is only checked for validity; the answers are the same for every kind of context.
int GetDeviceCaps(HDC dc, int index) {
  if (!gdi::LookupDc(dc)) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case HORZRES:
      return detail::Driver().ScreenWidth();
    case VERTRES:
      return detail::Driver().ScreenHeight();
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    default:
      return 0;
  }
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product of two ints can exceed 32 bits, so it is formed in 64.
  std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  std::int64_t d = denominator;
  if (d < 0) {
    product = -product;
    d = -d;
  }
  // Half the divisor rounds to nearest, halves away from zero: 5 * 1 / 2 gives 3, and -5 gives -3.
  const std::int64_t half = d / 2;
  const std::int64_t result = product >= 0 ? (product + half) / d : -((-product + half) / d);
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}

}  // namespace win
