/*
 * Intersects and insets rectangles, and converts them to and from a bracketed text form.
 * Coordinates are added in 64 bits, so an edge past the 32-bit range is still compared correctly
 * before the result is narrowed. The text that ToText writes, such as "[x:1 y:2 w:3 h:4]", is one
 * of the forms Parse accepts for FromText.
 */
#include "SRect.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "TextUtilities.h"

namespace VFoundation {

namespace {

// Ample for ToText: 13 fixed characters, four numbers of up to 11 characters and the terminator
// make 58.
constexpr std::size_t kRectTextBufferSize = 128;
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();

bool IsRectTextBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* SkipRectTextBlanks(const char* p) {
  while (IsRectTextBlank(*p)) ++p;
  return p;
}

char ClosingBracket(char opening) {
  switch (opening) {
    case '(':
      return ')';
    case '[':
      return ']';
    case '{':
      return '}';
    default:
      return '\0';
  }
}

// An optional minus sign and at least one digit; out of range values are clamped.
bool ReadNumber(const char*& p, std::int32_t& value) {
  bool negative = *p == '-';
  if (negative) ++p;
  if (*p < '0' || *p > '9') return false;
  std::int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // The cap at 2147483648 keeps a long run of digits from overflowing, yet leaves the lowest
    // 32-bit value reachable once the sign is applied.
    magnitude = std::min<std::int64_t>(magnitude * 10 + (*p - '0'), kIntMax + 1);
  }
  value = static_cast<std::int32_t>(std::clamp(negative ? -magnitude : magnitude, kIntMin, kIntMax));
  return true;
}

// The first field's separator binds the other three, so "(x=1 y=2 w=3 h=4)" parses and "(x=1 y:2
// w=3 h=4)" fails at the colon. Text after the closing bracket is not examined. A failure can
// leave some fields already filled, so the caller must discard them.
bool Parse(const char* p, std::int32_t (&fields)[4]) {
  p = SkipRectTextBlanks(p);
  char closing = ClosingBracket(*p);
  if (!closing) return false;
  ++p;
  char separator = '\0';
  for (std::int32_t& field : fields) {
    p = SkipRectTextBlanks(p);
    if (!*p) return false;  // the label, any character
    p = SkipRectTextBlanks(p + 1);
    if (!*p) return false;
    if (!separator) separator = *p;
    if (*p != separator) return false;
    p = SkipRectTextBlanks(p + 1);
    if (!ReadNumber(p, field)) return false;
  }
  p = SkipRectTextBlanks(p);
  return *p == closing;
}

}  // namespace

void SRect::Intersection(const SRect& other, SRect& result) const {
  // The result is cleared before the inputs are read, so it must be a different object from both
  // of them.
  result = SRect{};
  std::int64_t left = std::max(origin.x, other.origin.x);
  std::int64_t top = std::max(origin.y, other.origin.y);
  std::int64_t right = std::min(std::int64_t{origin.x} + size.width, std::int64_t{other.origin.x} + other.size.width);
  std::int64_t bottom =
      std::min(std::int64_t{origin.y} + size.height, std::int64_t{other.origin.y} + other.size.height);
  result.origin.x = static_cast<std::int32_t>(left);
  result.origin.y = static_cast<std::int32_t>(top);
  // Rectangles that do not meet give a zero size: spans 0 to 10 and 20 to 30 have left 20 and
  // right 10, and -10 becomes 0. The origin still holds the larger coordinates.
  result.size.width = static_cast<std::int32_t>(std::clamp<std::int64_t>(right - left, 0, kIntMax));
  result.size.height = static_cast<std::int32_t>(std::clamp<std::int64_t>(bottom - top, 0, kIntMax));
}

// Each side moves by the given amount, so the size changes by twice that, and negative amounts
// grow the rectangle. The size is not limited at zero: width 5 with dx 3 gives -1.
SRect SRect::Inset(std::int32_t dx, std::int32_t dy) const {
  SRect moved;
  // Wide arithmetic, narrowed modulo 2^32: no signed overflow.
  moved.origin.x = static_cast<std::int32_t>(std::int64_t{origin.x} + dx);
  moved.origin.y = static_cast<std::int32_t>(std::int64_t{origin.y} + dy);
  moved.size.width = static_cast<std::int32_t>(std::int64_t{size.width} - 2 * std::int64_t{dx});
  moved.size.height = static_cast<std::int32_t>(std::int64_t{size.height} - 2 * std::int64_t{dy});
  return moved;
}

bool SRect::ToText(char* buffer, std::size_t length) const {
  if (!buffer || length == 0) return false;
  char text[kRectTextBufferSize];
  StringPrintf(text, sizeof text, "[x:%li y:%li w:%li h:%li]", static_cast<long>(origin.x), static_cast<long>(origin.y),
               static_cast<long>(size.width), static_cast<long>(size.height));
  // The terminator needs room too, so text as long as the buffer is refused rather than cut.
  if (std::strlen(text) >= length) {
    buffer[0] = '\0';
    return false;
  }
  StringCopy(buffer, text, length);
  return true;
}

bool SRect::FromText(const char* text) {
  std::int32_t fields[4] = {};
  if (!text || !Parse(text, fields) || fields[2] < 0 || fields[3] < 0) {
    *this = SRect{};
    return false;
  }
  origin = {fields[0], fields[1]};
  size = {fields[2], fields[3]};
  return true;
}

}  // namespace VFoundation
