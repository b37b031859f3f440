#pragma once
// Number reading in the manner of atoi, atol and atof, but locale-independent and
// without undefined behaviour on overflow: out-of-range integers are clamped.
#include <cstdint>

namespace VFoundation {

// Leading blanks, an optional sign, then decimal digits; anything else ends the number.
std::int32_t ParseInt(const char* text);
std::int64_t ParseLong(const char* text);
// Leading blanks, then a decimal or hexadecimal ("0x") floating-point number, "inf" or
// "nan"; 0 when there is none.
double ParseDouble(const char* text);

}  // namespace VFoundation
