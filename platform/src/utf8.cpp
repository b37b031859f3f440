/*
 * Converts between UTF-8 bytes and code points and finds character boundaries. SequenceLength
 * validates one sequence, and decoding and both boundary functions build on it, so they agree on
 * where characters start. Where it finds no valid sequence, one byte counts as one character.
 */
#include "utf8.h"

namespace win::detail {

namespace {
// Windows-1252 0x80-0x9F; the rest of the high half maps to itself.
constexpr char32_t kCp1252[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                  0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};

// Returns the byte length of the valid sequence at i and stores its code point, or returns 0 and
// leaves cp unset. The caller must keep i inside the text.
std::size_t SequenceLength(const std::string& t, std::size_t i, char32_t* cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > t.size()) return 0;
  // Keeps the payload bits of the lead byte. For E2 82 AC, n is 3 and v goes from 0x2 to 0x82 to
  // 0x20AC.
  char32_t v = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(i + k) & 0x3F);
  }
  // Smallest value that needs n bytes. Longer spellings are refused: C0 80 decodes to 0, below
  // 0x80.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

}  // namespace

std::vector<char32_t> DecodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    std::size_t n = SequenceLength(text, i, &cp);
    if (n == 0) {
      // Just this byte is consumed, so decoding resumes at the next one. A stray 0x80 becomes
      // 0x20AC, a stray 0xE9 stays 0xE9.
      unsigned char c = static_cast<unsigned char>(text[i]);
      cp = (c >= 0x80 && c < 0xA0) ? kCp1252[c - 0x80] : c;
      n = 1;
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Values above 0x10FFFF match no branch and give an empty string.
std::string EncodeUtf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp <= 0x10FFFF) {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

std::size_t Utf8CharLength(const std::string& text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  char32_t cp;
  std::size_t n = SequenceLength(text, pos, &cp);
  return n ? n : 1;
}

// Walks forward from the start, since a stray continuation byte is a character of its own and
// stepping backwards could not tell. If pos lies inside a character, that character's start is
// returned. pos must not exceed text.size().
std::size_t Utf8PrevStart(const std::string& text, std::size_t pos) {
  if (pos == 0) return 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < pos;) {
    start = i;
    i += Utf8CharLength(text, i);
  }
  return start;
}

}  // namespace win::detail
