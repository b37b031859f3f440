/*
 * Each function converts with from_chars, which skips no spaces and ignores the locale, and
 * demands that the whole text is used up. The output is written only on success, so a refused text
 * leaves the caller's value alone.
 */
#include "OptionValues.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace testbedcli {

bool WholeNumber(const std::string& text, long lowest, long highest, long& out) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) return false;
  out = value;
  return true;
}

bool FiniteNumber(const std::string& text, double& out) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", which the last test refuses.
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return false;
  out = value;
  return true;
}

bool UnicastAddress(const std::string& text, std::uint32_t& out) {
  std::uint32_t value = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int octet = 0; octet < 4; ++octet) {
    unsigned part = 0;
    const auto [stop, error] = std::from_chars(at, end, part);
    // One to three digits, read as decimal even with leading zeros.
    if (error != std::errc() || stop == at || stop - at > 3 || part > 255) return false;
    value = value << 8 | part;
    at = stop;
    if (octet < 3) {
      if (at == end || *at != '.') return false;
      ++at;
    }
  }
  const std::uint32_t first = value >> 24;
  // Loopback addresses, 127.x.x.x, pass.
  if (at != end || first == 0 || first >= 224) return false;
  out = value;
  return true;
}

}  // namespace testbedcli
