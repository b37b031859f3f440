/*
 * Maps a range of whole numbers to control values and to text. FromInt and ToInt apply the range
 * through the shared conversion helpers, and the text methods build on them: ValueFromText parses
 * and then converts, GetValueText converts and then prints. WriteValueText and CompareTextNoCase
 * also serve controls with named states.
 */
#include "CPluginControl_Discrete.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

#include "ControlValues.h"
#include "LibraryUtilities.h"

namespace {

// Leading white space, an optional sign, then digits; saturates instead of overflowing.
std::int32_t ReadDecimal(const char* text) {
  if (!text) return 0;
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // One above the largest int32, so that -2147483648 keeps its full magnitude; the final clamp
  // brings a positive 2147483648 down to 2147483647.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  // Capping after each digit keeps the product far from int64 overflow however long the text is.
  // Reading stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0.
  for (; *text >= '0' && *text <= '9'; ++text) magnitude = std::min(magnitude * 10 + (*text - '0'), kLimit);
  std::int64_t n = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

CPluginControl_Discrete::CPluginControl_Discrete(std::uint32_t id, const char* name, std::int32_t minimum,
                                                 std::int32_t maximum, std::int32_t defaultValue, std::uint8_t flag)
    : m_id(id),
      m_name(name ? name : ""),
      m_hasName(name != nullptr),
      m_minimum(minimum),
      m_maximum(maximum),
      m_default(defaultValue),
      m_flag(flag) {
  SetValue(GetDefaultValue());
}

std::int32_t CPluginControl_Discrete::FromInt(std::int32_t n) const {
  return ControlValueFromInt(n, m_minimum, m_maximum);
}

std::int32_t CPluginControl_Discrete::ToInt(std::int32_t value) const {
  return ControlValueToInt(value, m_minimum, m_maximum);
}

std::int32_t CPluginControl_Discrete::CompareTextNoCase(const char* a, const char* b) {
  // Two nulls are equal, and a null differs from any text, even an empty one.
  if (!a || !b) return a == b ? 0 : 1;
  for (;; ++a, ++b) {
    int upperA = std::toupper(static_cast<unsigned char>(*a));
    int upperB = std::toupper(static_cast<unsigned char>(*b));
    if (upperA != upperB) return upperA - upperB;
    if (upperA == 0) return 0;
  }
}

std::int32_t CPluginControl_Discrete::GetNumSteps() const {
  // The widest range has 2^32 steps; the count saturates rather than wrapping.
  std::int64_t steps = std::int64_t{m_maximum} - m_minimum + 1;
  // A range of 0 to 10 gives 11; a maximum below the minimum gives 0.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(steps, 0, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t CPluginControl_Discrete::ValueFromText(const char* text) const { return FromInt(ReadDecimal(text)); }

bool CPluginControl_Discrete::IsValidTextCharacter(char c) const {
  auto code = static_cast<unsigned char>(c);
  return (c >= '0' && c <= '9') || code == 8 || code == 28 || code == 29 || c == '+' || c == '-' || c == '.';
}

void CPluginControl_Discrete::GetNameOfLength(char* buffer, std::int32_t maximum, std::uint32_t) const {
  FitTextToLength(buffer, m_hasName ? m_name.c_str() : nullptr, ClampTextLength(maximum));
}

void CPluginControl_Discrete::GetValueText(char* buffer, std::int32_t maximum, std::int32_t value) const {
  std::string text = std::to_string(ToInt(value));
  // A cut number would read as a different one, so 1234 in 3 characters becomes "*" instead of
  // "123".
  if (text.size() > static_cast<std::size_t>(ClampTextLength(maximum))) text = "*";
  WriteValueText(buffer, maximum, text.c_str());
}

void CPluginControl_Discrete::WriteValueText(char* buffer, std::int32_t maximum, const char* text) {
  if (!buffer) return;
  std::size_t limit = static_cast<std::size_t>(ClampTextLength(maximum));
  std::size_t count = std::min(std::strlen(text), limit);
  std::memcpy(buffer, text, count);
  // Zeroes the rest of the field, so all limit + 1 bytes are written and the buffer must be that
  // large.
  std::memset(buffer + count, 0, limit - count + 1);
}
