#include "DebugMessage.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>

#include "DebugLogPrepare.h"
#include "DebugLogRing.h"
#include "win/debug.h"

namespace {

enum class Mode { Uninitialised, Disabled, Immediate, Deferred };

constexpr std::size_t kDebuggerLineBytes = 1024;
constexpr std::size_t kSourceTail = 20;

// Lives for the whole process and is never destroyed, so lines logged during exit
// still find it; the file is never closed.
struct LogState {
  std::atomic<Mode> mode{Mode::Uninitialised};
  std::once_flag once;
  std::FILE* file = nullptr;
  DebugLogRing ring;
};

LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

void WriteToFile(std::FILE* file, const char* text) {
  std::fputs(text, file);
  std::fflush(file);
}

void EmitText(LogState& log, Mode mode, const char* text) {
  if (mode == Mode::Deferred) {
    log.ring.AddText(text);
    return;
  }
  if (log.file) WriteToFile(log.file, text);
  if (win::IsDebuggerPresent()) {
    win::OutputDebugString(text);
  } else if (!log.file) {
    std::fputs(text, stderr);
  }
}

void EmitFormatted(LogState& log, Mode mode, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
void EmitFormatted(LogState& log, Mode mode, const char* format, va_list args) {
  if (mode == Mode::Deferred) {
    log.ring.Add(format, args);
    return;
  }
  if (log.file) {
    va_list copy;
    va_copy(copy, args);
    std::vfprintf(log.file, format, copy);
    va_end(copy);
    std::fflush(log.file);
  }
  if (win::IsDebuggerPresent()) {
    char line[kDebuggerLineBytes];
    va_list copy;
    va_copy(copy, args);
    if (std::vsnprintf(line, sizeof line, format, copy) < 0) line[0] = '\0';
    va_end(copy);
    win::OutputDebugString(line);
  } else if (!log.file) {
    va_list copy;
    va_copy(copy, args);
    std::vfprintf(stderr, format, copy);
    va_end(copy);
  }
}

void EmitFormatted(LogState& log, Mode mode, const char* format, ...) __attribute__((format(printf, 3, 4)));
void EmitFormatted(LogState& log, Mode mode, const char* format, ...) {
  va_list args;
  va_start(args, format);
  EmitFormatted(log, mode, format, args);
  va_end(args);
}

void ChooseMode(LogState& log) {
  if (IsSet("QUORVIN_NO_DEBUG_PRINT")) {
    log.mode.store(Mode::Disabled, std::memory_order_release);
    return;
  }
  const Mode mode = IsSet("QUORVIN_DEBUG_PRINT_IMMEDIATELY") ? Mode::Immediate : Mode::Deferred;
  if (const char* path = std::getenv("QUORVIN_DEBUG_PRINT_FILE")) {
    log.file = std::fopen(path, "ae");
    if (log.file) {
      EmitText(log, mode, "\n\n************************************************************\n");
      std::time_t now = std::time(nullptr);
      char when[64];
      if (!ctime_r(&now, when)) std::strcpy(when, "(unknown time)\n");
      EmitFormatted(log, mode, "Quorvin logging begun at %s", when);
    } else {
      char reason[256];
      const char* text = strerror_r(errno, reason, sizeof reason);
      std::fprintf(stderr, "Quorvin: cannot open the log file \"%s\": %s\n", path, text);
    }
  }
  // Published last: other threads see the file and the banner before any line of theirs.
  log.mode.store(mode, std::memory_order_release);
}

Mode CurrentMode(LogState& log) {
  Mode mode = log.mode.load(std::memory_order_acquire);
  if (mode != Mode::Uninitialised) return mode;
  std::call_once(log.once, ChooseMode, std::ref(log));
  return log.mode.load(std::memory_order_acquire);
}

}  // namespace

void PrepareDebugLog() { CurrentMode(State()); }

void DebugMessagePrintV(const char* format, va_list args) {
  LogState& log = State();
  const Mode mode = CurrentMode(log);
  if (mode == Mode::Disabled || !format) return;
  EmitFormatted(log, mode, format, args);
}

void DebugMessagePrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DebugMessagePrintV(format, args);
  va_end(args);
}

void PrettyDebugMessageV(const char* sourceFile, const char* function, int line, const char* format, va_list args) {
  LogState& log = State();
  const Mode mode = CurrentMode(log);
  if (mode == Mode::Disabled) return;

  constexpr std::size_t kChars = DebugLogRing::kLineChars;
  char text[DebugLogRing::kTextBytes];
  const char* source = sourceFile ? sourceFile : "";
  const char* name = function ? function : "";
  const std::size_t sourceLength = std::strlen(source);
  if (sourceLength > kSourceTail) {
    std::snprintf(text, kChars + 1, "...%s::%s[%d]: ", source + sourceLength - kSourceTail, name, line);
  } else {
    std::snprintf(text, kChars + 1, "%s::%s[%d]: ", source, name, line);
  }
  std::size_t length = std::strlen(text);
  if (format && length < kChars) {
    va_list copy;
    va_copy(copy, args);
    if (std::vsnprintf(text + length, kChars + 1 - length, format, copy) < 0) text[length] = '\0';
    va_end(copy);
    length = std::strlen(text);
  }
  // A full line gets its newline after the last allowed character.
  if (length == 0 || text[length - 1] != '\n') {
    text[length++] = '\n';
    text[length] = '\0';
  }
  EmitText(log, mode, text);
}

void PrettyDebugMessage(const char* sourceFile, const char* function, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrettyDebugMessageV(sourceFile, function, line, format, args);
  va_end(args);
}

void DebugMessageFlush() {
  LogState& log = State();
  if (log.mode.load(std::memory_order_acquire) != Mode::Deferred) return;
  std::FILE* file = log.file;
  const bool debugger = !file && win::IsDebuggerPresent();
  log.ring.Flush([&](const char* text) {
    if (file) {
      WriteToFile(file, text);
    } else if (debugger) {
      win::OutputDebugString(text);
    } else {
      std::fputs(text, stderr);
    }
  });
}
