/*
 * Turns dotted version text into a list of numbers and orders two versions by the first field in
 * which their lists differ.
 */
#include "VersionNumber.h"

#include <algorithm>
#include <cctype>

namespace pelremote {

std::vector<unsigned long long> VersionFields(const std::string& version) {
  std::vector<unsigned long long> fields;
  std::size_t at = 0;
  for (;;) {
    unsigned long long value = 0;
    std::size_t i = at;
    // Saturates rather than wrapping on absurdly long digit runs.
    for (; i < version.size() && std::isdigit(static_cast<unsigned char>(version[i])); ++i)
      value = value > 1'000'000'000'000'000ULL ? value : value * 10 + static_cast<unsigned>(version[i] - '0');
    fields.push_back(value);
    // The search skips whatever follows the digits, so "1.8b.2" gives 1, 8, 2; empty text still
    // gives one field, 0.
    const std::size_t dot = version.find('.', at);
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return fields;
}

int CompareVersions(const std::string& a, const std::string& b) {
  const auto fa = VersionFields(a);
  const auto fb = VersionFields(b);
  for (std::size_t i = 0; i < std::max(fa.size(), fb.size()); ++i) {
    // Against 1.8.3, the text 1.8 supplies 0 for the third field and is older.
    const unsigned long long x = i < fa.size() ? fa[i] : 0;
    const unsigned long long y = i < fb.size() ? fb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace pelremote
