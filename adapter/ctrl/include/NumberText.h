#pragma once
// The toolkit's two number formatters: a double written with as many significant digits
// as fit a field of n characters, and an integer cut to such a field. The double's
// arithmetic runs with downward rounding, the previous rounding mode restored after it,
// so half-way values round as the field's users have always seen them (2.675 at n = 4
// gives "2.67").
#include <cstdint>

#include "VString.h"

namespace VCtrl {

using VFoundation::VString;

// At most n characters (above 16 counts as 16): "0" below 1e-10 in magnitude, "large"
// ("-large", "+large") when the integer part does not fit, otherwise the value with the
// decimals that fit, a trailing point removed. `plus` puts a sign before values >= 0.
VString FormatSignificant(double value, std::int32_t n, bool plus);
// "%li" (or "%+li") cut to n characters; above 16 counts as 16, 0 or less as 6.
VString FormatInteger(long value, std::int32_t n, bool plus);

}  // namespace VCtrl
