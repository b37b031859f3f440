/*
 * Turns continuous control values into text and typed text back into control values, with an
 * optional unit and prefix table. GetValueText picks a prefix, divides by its factor and shortens
 * the result to fit; ValueFromText strips the unit, finds the prefix and multiplies. Both leave
 * the mapping to control values to ControlToContinuous and ContinuousToControl. The table is
 * borrowed and, for display, must run from small to large factors.
 */
#include "CPluginControl_Continuous.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CDAEError.h"
#include "LibraryUtilities.h"
#include "host_abi.h"

namespace {

std::string FormatFixed(double x, std::int32_t decimals) {
  // SetDecimals allows 15 decimals at most, so the longest finite double needs 309 digits, a sign,
  // a point and 15 decimals: 326 characters.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(decimals), x);
  return buffer;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

CPluginControl_Continuous::CPluginControl_Continuous(std::uint32_t id, const char* name, double minimum, double maximum,
                                                     double defaultValue, std::uint8_t flags,
                                                     const SUnitPrefix* prefixFirst, const SUnitPrefix* prefixEnd)
    : m_id(id),
      m_name(name ? name : ""),
      m_hasName(name != nullptr),
      m_minimum(minimum),
      m_maximum(maximum),
      m_default(defaultValue),
      m_flags(flags),
      m_prefixFirst(prefixFirst && prefixEnd && prefixEnd > prefixFirst ? prefixFirst : nullptr),
      m_prefixEnd(m_prefixFirst ? prefixEnd : nullptr) {}

void CPluginControl_Continuous::SetRange(double minimum, double maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
}

void CPluginControl_Continuous::SetDecimals(std::int32_t decimals) { m_decimals = std::clamp(decimals, 0, 15); }

void CPluginControl_Continuous::GetNameOfLength(char* buffer, std::int32_t maximum, std::uint32_t) const {
  FitTextToLength(buffer, m_hasName ? m_name.c_str() : nullptr, ClampTextLength(maximum));
}

void CPluginControl_Continuous::GetValueText(char* buffer, std::int32_t maximum, std::int32_t value) const {
  if (!buffer) return;
  std::size_t limit = static_cast<std::size_t>(ClampTextLength(maximum));
  double x = ControlToContinuous(value);
  std::int32_t decimals = m_decimals;
  std::string prefix;
  double factor = 1.0;
  if (x != 0 && m_prefixFirst) {
    prefix = m_prefixFirst->name ? m_prefixFirst->name : "";
    factor = m_prefixFirst->factor;
    // Ends on the last factor below |x|, or on the first entry if none is. With factors 1 and
    // 1000, 1500 shows as 1.5 with the second prefix, while 1000 itself stays with the first.
    for (const SUnitPrefix* entry = m_prefixFirst; entry != m_prefixEnd; ++entry) {
      if (entry->factor >= std::fabs(x)) break;
      prefix = entry->name ? entry->name : "";
      factor = entry->factor;
    }
  }
  // Keeps a tiny negative from showing as minus zero: with 2 decimals, -0.004 becomes 0.
  if (x < 0 && x > -std::pow(10.0, -decimals)) x = 0;
  double shown = factor != 0 ? x / factor : x;
  std::string number = FormatFixed(shown, decimals);
  // Decimals are given up before the prefix: with a limit of 4, "12.34" and "k" shrink to "12.3k",
  // then to "12k", which fits.
  while (limit < number.size() + prefix.size() && decimals - 1 >= 0) {
    --decimals;
    number = FormatFixed(shown, decimals);
  }
  std::string text;
  std::size_t base = number.size() + prefix.size();
  // The space is dropped first, then the unit: "12", "k" and "Hz" give "12 kHz" at limit 6,
  // "12kHz" at 5 and "12k" at 3.
  if (!m_unit.empty() && limit >= base + m_unit.size() + 1) {
    text = number + " " + prefix + m_unit;
  } else if (limit >= base + m_unit.size()) {
    text = number + prefix + m_unit;
  } else if (limit >= base) {
    text = number + prefix;
  } else {
    text = number + "*";
  }
  std::size_t count = std::min(text.size(), limit);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = 0;
}

std::int32_t CPluginControl_Continuous::ValueFromText(const char* text) const {
  if (!text) throw CDAEError(host_error::kGeneric);
  char* end = nullptr;
  double x = std::strtod(text, &end);
  // No number, or one that is not a finite value, names no control value.
  if (end == text || !std::isfinite(x)) throw CDAEError(host_error::kGeneric);
  const char* cursor = end;
  while (*cursor && IsSpace(*cursor)) ++cursor;
  const char* wordStart = cursor;
  while (*cursor && !IsSpace(*cursor)) ++cursor;
  std::string word(wordStart, cursor);
  while (*cursor && IsSpace(*cursor)) ++cursor;
  if (*cursor) throw CDAEError(host_error::kGeneric);
  // With unit "Hz", "2 kHz" leaves the word "k"; a factor of 1000 then gives 2000.
  if (!m_unit.empty() && word.size() >= m_unit.size() && word.ends_with(m_unit)) {
    word.erase(word.size() - m_unit.size());
  }
  double factor = 1.0;
  if (m_prefixFirst) {
    const SUnitPrefix* match = nullptr;
    for (const SUnitPrefix* entry = m_prefixFirst; entry != m_prefixEnd; ++entry) {
      // A bare number leaves an empty word, so with a table it is accepted only if an entry has an
      // empty or null name.
      if (word == (entry->name ? entry->name : "")) {
        match = entry;
        break;
      }
    }
    if (!match) throw CDAEError(host_error::kGeneric);
    factor = match->factor;
  } else if (!word.empty()) {
    throw CDAEError(host_error::kGeneric);
  }
  double scaled = x * factor;
  if (!std::isfinite(scaled)) throw CDAEError(host_error::kGeneric);
  return ContinuousToControl(scaled);
}

bool CPluginControl_Continuous::IsValidTextCharacter(char c) const {
  auto code = static_cast<unsigned char>(c);
  if ((c >= '0' && c <= '9') || c == '.' || c == ' ') return true;
  if (code == 8 || code == 28 || code == 29 || code == 43 || code == 45) return true;
  if (c != 0 && m_unit.find(c) != std::string::npos) return true;
  for (const SUnitPrefix* entry = m_prefixFirst; entry && entry != m_prefixEnd; ++entry) {
    // strchr also finds the terminating zero, so a zero character must be kept out first.
    if (c != 0 && entry->name && std::strchr(entry->name, c)) return true;
  }
  return false;
}
