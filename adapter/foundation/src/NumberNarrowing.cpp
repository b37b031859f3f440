/*
 * Narrows 64-bit integers by limiting the upper end alone: a value above the target's maximum
 * becomes that maximum, while one below its minimum wraps modulo the target's width, so
 * ClampToUInt16(-1) gives 65535.
 */
#include "NumberNarrowing.h"

#include <cmath>
#include <limits>

namespace VFoundation {

namespace {

template <typename Target>
Target ClampFromAbove(std::int64_t value) {
  constexpr auto kMax = static_cast<std::int64_t>(std::numeric_limits<Target>::max());
  return static_cast<Target>(value < kMax ? value : kMax);
}

}  // namespace

float Floor(float value) { return std::floor(value); }

std::int32_t ClampToInt(std::int64_t value) { return ClampFromAbove<std::int32_t>(value); }
std::uint16_t ClampToUInt16(std::int64_t value) { return ClampFromAbove<std::uint16_t>(value); }
std::uint32_t ClampToUInt32(std::int64_t value) { return ClampFromAbove<std::uint32_t>(value); }

}  // namespace VFoundation
