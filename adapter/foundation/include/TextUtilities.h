#pragma once
// Text helpers of the library: bounded copies and formatting, heap copies, and
// case-insensitive comparison in the C locale.
#include <cstdarg>
#include <cstddef>

namespace VFoundation {

// strncpy that always terminates: at most n - 1 characters, the rest zero-filled.
// A null source copies the empty text. Returns dest.
char* StringCopy(char* dest, const char* src, std::size_t n);

// Bounded printf into dest (size bytes, always terminated). Returns the number of
// characters stored, without the NUL.
int StringPrintf(char* dest, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int StringPrintfV(char* dest, std::size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

// A heap copy (free it with std::free); null for null or when memory is short.
char* StringDuplicate(const char* text);

// stricmp: 0 when equal ignoring ASCII case, else the sign of the first difference.
// A null text sorts before any other.
int CompareNoCase(const char* a, const char* b);

}  // namespace VFoundation
