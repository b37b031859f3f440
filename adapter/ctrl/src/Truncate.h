#pragma once
// Float to pixel or index conversion for the widgets: truncation toward zero as their
// geometry rules say, held to the int range (and 0 for NaN), since values set by programs
// and forms are not clamped and a conversion out of range is undefined.
#include <cmath>
#include <cstdint>
#include <limits>

namespace VCtrl {

inline std::int32_t Truncate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace VCtrl
