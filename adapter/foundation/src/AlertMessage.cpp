/*
 * Formats a printf-style message into a zeroed 1024-byte stack buffer and shows it in an ownerless
 * OK box.
 */
#include "AlertMessage.h"

#include <cstdarg>

#include "TextUtilities.h"
#include "win/prompt.h"

namespace VFoundation {

void AlertMessage(const char* format, ...) {
  char buffer[1024] = {};
  va_list args;
  va_start(args, format);
  StringPrintfV(buffer, sizeof buffer, format, args);
  va_end(args);
  win::MessageBox(nullptr, buffer, "Alert", win::MB_OK);
}

}  // namespace VFoundation
