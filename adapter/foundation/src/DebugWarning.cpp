/*
 * Formats into a local buffer dropped on return, so arguments must still match the format.
 */
#include "DebugWarning.h"

#include <cstdarg>
#include <cstdio>

namespace VFoundation {

void DebugWarning(const char* format, ...) {
  char discarded[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(discarded, sizeof discarded, format, args);
  va_end(args);
}

}  // namespace VFoundation
