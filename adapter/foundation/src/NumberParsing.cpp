/*
 * Turns text into numbers without reporting failure: null or text with no number in it gives zero,
 * characters after the number are ignored, and integers out of range stop at the nearest limit.
 * ParseInt narrows the result of ParseLong, so both share one scan, while ParseDouble relies on
 * std::from_chars.
 */
#include "NumberParsing.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace VFoundation {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const char* SkipBlanks(const char* text) {
  while (IsBlank(*text)) ++text;
  return text;
}

}  // namespace

std::int64_t ParseLong(const char* text) {
  if (!text) return 0;
  const char* p = SkipBlanks(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  // Accumulate as a negative number, whose range is the larger one.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool clamped = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    int digit = *p - '0';
    // Tests before multiplying, so the product cannot overflow. With value at -922337203685477580,
    // digit 8 passes and lands exactly on kMin, while digit 9 makes the bound -922337203685477579
    // and clamps.
    if (value < (kMin + digit) / 10) {
      clamped = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (clamped) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  if (negative) return value;
  // kMin has no positive counterpart, so negating it would overflow; 9223372036854775808 gives the
  // maximum instead.
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

std::int32_t ParseInt(const char* text) {
  std::int64_t value = ParseLong(text);
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

double ParseDouble(const char* text) {
  if (!text) return 0.0;
  const char* p = SkipBlanks(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  const char* end = p + std::strlen(p);
  std::chars_format format = std::chars_format::general;
  // std::from_chars does not accept a 0x prefix, so it is stepped over here and the hex format
  // selected.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    format = std::chars_format::hex;
    p += 2;
  }
  double value = 0.0;
  auto [rest, error] = std::from_chars(p, end, value, format);
  if (error == std::errc::result_out_of_range) {
    // Overflow gives infinity and underflow a value near zero, as strtod does; the
    // program never changes the C locale, so strtod reads the same digits.
    value = std::fabs(std::strtod(format == std::chars_format::hex ? p - 2 : p, nullptr));
  } else if (error != std::errc()) {
    return 0.0;
  }
  (void)rest;
  return negative ? -value : value;
}

}  // namespace VFoundation
