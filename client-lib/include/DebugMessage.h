#pragma once
// The process-wide debug log of the client library and the streaming plug-ins.
//
// The mode is chosen from the environment when the first line arrives:
//   QUORVIN_NO_DEBUG_PRINT           set and not empty: nothing is ever written
//   QUORVIN_DEBUG_PRINT_IMMEDIATELY  set and not empty: every line but the queued ones
//                                    (below) is written at once
//   QUORVIN_DEBUG_PRINT_FILE         lines go to this file (appended)
// Otherwise lines collect in memory until DebugMessageFlush writes them. Whether a
// debugger is attached, and so gets the lines, is asked then too, once.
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

// The same lines from a thread that must not wait, the audio thread: in every mode
// that writes, such a line only fills a slot of the in-memory ring (numbers formatted
// there, without a lock, an allocation or a system call), and the next
// DebugMessageFlush writes it, also in immediate mode. It never chooses the mode.
QUORVIN_EXPORT void DebugMessagePrintQueued(const char* format, ...) __attribute__((format(printf, 1, 2)));
QUORVIN_EXPORT void PrettyDebugMessageQueued(const char* sourceFile, const char* function, int line, const char* format,
                                             ...) __attribute__((format(printf, 4, 5)));

// Writes the lines collected so far: in deferred mode every line, in immediate mode
// the queued ones. Where they go (file, debugger, standard error) was decided with
// the mode.
QUORVIN_EXPORT void DebugMessageFlush();
