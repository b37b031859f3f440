/*
 * Null-tolerant helpers for C strings: bounded copying and formatting that leave a terminated
 * result in a usable buffer, duplication with malloc, and comparison without regard to case.
 */
#include "TextUtilities.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VFoundation {

char* StringCopy(char* dest, const char* src, std::size_t n) {
  if (!dest || n == 0) return dest;
  // strncpy leaves no terminator when src fills the buffer, so the last byte is set afterwards.
  std::strncpy(dest, src ? src : "", n);
  dest[n - 1] = '\0';
  return dest;
}

int StringPrintfV(char* dest, std::size_t size, const char* format, va_list args) {
  if (!dest || size == 0) return 0;
  if (!format) {
    dest[0] = '\0';
    return 0;
  }
  int wanted = std::vsnprintf(dest, size, format, args);
  if (wanted < 0) {
    dest[0] = '\0';
    return 0;
  }
  // vsnprintf reports the length it wanted; callers get the length stored, so wanting 12
  // characters in a buffer of 8 returns 7.
  return static_cast<std::size_t>(wanted) < size ? wanted : static_cast<int>(size - 1);
}

int StringPrintf(char* dest, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = StringPrintfV(dest, size, format, args);
  va_end(args);
  return written;
}

char* StringDuplicate(const char* text) {
  if (!text) return nullptr;
  std::size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

int CompareNoCase(const char* a, const char* b) {
  if (a == b) return 0;
  // Null sorts before any text, which keeps the order consistent.
  if (!a) return -1;
  if (!b) return 1;
  // The program never changes the locale, so this is the C locale's ASCII folding.
  return strcasecmp(a, b);
}

}  // namespace VFoundation
