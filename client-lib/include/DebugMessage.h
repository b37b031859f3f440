#pragma once
// The process-wide debug log of the client library and the streaming plug-ins.
//
// The mode is chosen from the environment when the first line arrives:
//   QUORVIN_NO_DEBUG_PRINT           set and not empty: nothing is ever written
//   QUORVIN_DEBUG_PRINT_IMMEDIATELY  set and not empty: every line is written at once
//   QUORVIN_DEBUG_PRINT_FILE         lines go to this file (appended)
// Otherwise lines collect in memory until DebugMessageFlush writes them.
#include <cstdarg>

#include "QuorvinExport.h"

// One printf-style line; the caller supplies its newline.
QUORVIN_EXPORT void DebugMessagePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
QUORVIN_EXPORT void DebugMessagePrintV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// One line prefixed with "<source>::<function>[<line>]: ", cut to 255 characters and
// ended with a newline when it has none.
QUORVIN_EXPORT void PrettyDebugMessage(const char* sourceFile, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
QUORVIN_EXPORT void PrettyDebugMessageV(const char* sourceFile, const char* function, int line, const char* format,
                                        va_list args) __attribute__((format(printf, 4, 0)));

// Writes the lines collected so far (deferred mode only).
QUORVIN_EXPORT void DebugMessageFlush();
