#pragma once
// Small numeric helpers: floor, and narrowing that clamps from above.
#include <cstdint>

namespace VFoundation {

// The largest whole number not above the value.
float Floor(float value);

// The smaller of the value and the target's largest value, then narrowed: a value
// below the target's range keeps its low bits.
std::int32_t ClampToInt(std::int64_t value);
std::uint16_t ClampToUInt16(std::int64_t value);
std::uint32_t ClampToUInt32(std::int64_t value);

}  // namespace VFoundation
