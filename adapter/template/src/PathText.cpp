#include "PathText.h"

#include <strings.h>

#include <cstring>

bool PathText::Assign(const char* source) {
  if (!source) {
    Clear();
    return true;
  }
  const std::size_t length = strnlen(source, kCapacity);
  const std::size_t kept = length < kCapacity ? length : kCapacity - 1;
  // The source may lie inside this text (a path cut to its tail).
  std::memmove(text, source, kept);
  std::memset(text + kept, 0, kCapacity - kept);
  return kept == length;
}

void PathText::Clear() { std::memset(text, 0, sizeof text); }

bool PathText::operator==(const PathText& other) const { return strcasecmp(text, other.text) == 0; }

bool PathText::operator<(const PathText& other) const { return strcasecmp(text, other.text) < 0; }
