#include "DebugMessage.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <new>

#include "DebugLogError.h"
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
  // Whether a debugger was attached when the mode was chosen; asked once, since
  // asking opens and reads a file.
  bool debugger = false;
  DebugLogRing ring;
};

LogState& State() {
  // In static storage rather than on the heap: the first line may come from an audio
  // thread.
  alignas(LogState) static unsigned char storage[sizeof(LogState)];
  static LogState* state = new (storage) LogState;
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
  if (log.debugger) {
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
  if (log.debugger) {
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

// "Quorvin logging begun at <ctime>" behind a line of asterisks. atFlush: the mode is
// chosen by a flush that finds queued lines waiting, which a deferred banner would follow.
void WriteBanner(LogState& log, Mode mode, bool atFlush) {
  constexpr const char* kStars = "\n\n************************************************************\n";
  std::time_t now = std::time(nullptr);
  char when[64];
  if (!ctime_r(&now, when)) std::strcpy(when, "(unknown time)\n");
  char line[DebugLogRing::kTextBytes];
  std::snprintf(line, sizeof line, "Quorvin logging begun at %s", when);
  if (atFlush && mode == Mode::Deferred) {
    WriteToFile(log.file, kStars);
    WriteToFile(log.file, line);
    return;
  }
  EmitText(log, mode, kStars);
  EmitText(log, mode, line);
}

void ChooseMode(LogState& log, bool atFlush) {
  if (IsSet("QUORVIN_NO_DEBUG_PRINT")) {
    log.mode.store(Mode::Disabled, std::memory_order_release);
    return;
  }
  const Mode mode = IsSet("QUORVIN_DEBUG_PRINT_IMMEDIATELY") ? Mode::Immediate : Mode::Deferred;
  log.debugger = win::IsDebuggerPresent();
  if (const char* path = std::getenv("QUORVIN_DEBUG_PRINT_FILE")) {
    log.file = std::fopen(path, "ae");
    if (log.file) {
      WriteBanner(log, mode, atFlush);
    } else {
      char reason[256];
      const char* text = strerror_r(errno, reason, sizeof reason);
      std::fprintf(stderr, "Quorvin: cannot open the log file \"%s\": %s\n", path, text);
    }
  }
  // Published last: other threads see the file and the banner before any line of theirs.
  log.mode.store(mode, std::memory_order_release);
}

Mode CurrentMode(LogState& log, bool atFlush = false) {
  Mode mode = log.mode.load(std::memory_order_acquire);
  if (mode != Mode::Uninitialised) return mode;
  std::call_once(log.once, ChooseMode, std::ref(log), atFlush);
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

namespace {

// The finished line of PrettyDebugMessage: prefix and message cut to kLineChars
// characters, then a newline when it has none.
void FormatPrettyLine(char (&text)[DebugLogRing::kTextBytes], const char* sourceFile, const char* function, int line,
                      const char* format, va_list args) __attribute__((format(printf, 5, 0)));
void FormatPrettyLine(char (&text)[DebugLogRing::kTextBytes], const char* sourceFile, const char* function, int line,
                      const char* format, va_list args) {
  constexpr std::size_t kChars = DebugLogRing::kLineChars;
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
}

// Whether a queued line is kept: the mode may still be unchosen (a line from the audio
// thread never chooses it, which reads the environment and opens the file); the flush
// that writes the line chooses it then.
bool KeepsQueuedLines(const LogState& log) { return log.mode.load(std::memory_order_acquire) != Mode::Disabled; }

}  // namespace

void PrettyDebugMessageV(const char* sourceFile, const char* function, int line, const char* format, va_list args) {
  LogState& log = State();
  const Mode mode = CurrentMode(log);
  if (mode == Mode::Disabled) return;
  char text[DebugLogRing::kTextBytes];
  FormatPrettyLine(text, sourceFile, function, line, format, args);
  EmitText(log, mode, text);
}

void PrettyDebugMessage(const char* sourceFile, const char* function, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrettyDebugMessageV(sourceFile, function, line, format, args);
  va_end(args);
}

void PrettyDebugMessageWithError(int error, const char* sourceFile, const char* function, int line, const char* format,
                                 ...) {
  LogState& log = State();
  if (!KeepsQueuedLines(log)) return;
  char text[DebugLogRing::kTextBytes];
  va_list args;
  va_start(args, format);
  FormatPrettyLine(text, sourceFile, function, line, format, args);
  va_end(args);
  log.ring.AddText(text, error);
}

void PrettyDebugMessageQueued(const char* sourceFile, const char* function, int line, const char* format, ...) {
  LogState& log = State();
  if (!KeepsQueuedLines(log)) return;
  char text[DebugLogRing::kTextBytes];
  va_list args;
  va_start(args, format);
  FormatPrettyLine(text, sourceFile, function, line, format, args);
  va_end(args);
  log.ring.AddText(text);
}

void DebugMessagePrintQueued(const char* format, ...) {
  LogState& log = State();
  if (!KeepsQueuedLines(log) || !format) return;
  va_list args;
  va_start(args, format);
  log.ring.Add(format, args);
  va_end(args);
}

void DebugMessageFlush() {
  LogState& log = State();
  Mode mode = log.mode.load(std::memory_order_acquire);
  // Queued lines that came before any other line choose the mode now, off the audio thread.
  if (mode == Mode::Uninitialised && log.ring.Count() > 0) mode = CurrentMode(log, true);
  // In immediate mode the ring holds only the queued lines.
  if (mode != Mode::Deferred && mode != Mode::Immediate) return;
  std::FILE* file = log.file;
  const bool debugger = !file && log.debugger;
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
