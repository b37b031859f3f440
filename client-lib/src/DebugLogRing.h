#pragma once
// Memory of the deferred debug log: the newest lines in a ring, written without locks
// or system calls so that the audio thread can log. A line may carry an error number,
// which becomes its text only when the line is written: translating it takes the
// C library's locks and allocates in most locales.
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

class DebugLogRing {
 public:
  static constexpr std::size_t kLines = 500;
  static constexpr std::size_t kLineChars = 255;
  // A finished line may carry a newline after its last allowed character.
  static constexpr std::size_t kTextBytes = kLineChars + 2;

  // Formats one line into the next slot, cut to kLineChars characters.
  void Add(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

  // Stores a finished line as literal text, cut to kLineChars + 1 characters. error,
  // when not 0, is an errno value whose text the flush puts before the line's newline.
  void AddText(const char* text, int error = 0);

  // Hands the waiting lines, oldest first, to write; only the newest kLines survive.
  // A line whose writer has not finished ends the walk and waits for the next call.
  // A line with an error number gets ": <the system's text>" before its newline, cut
  // like any line.
  void Flush(const std::function<void(const char*)>& write);

  // Lines ever added.
  std::uint64_t Count() const { return written_.load(std::memory_order_acquire); }

 private:
  // stamp: (line number + 1) << 1, low bit set while a writer or the flusher owns the text.
  struct Slot {
    std::atomic<std::uint64_t> stamp{0};
    int error = 0;
    char text[kTextBytes] = {};
  };
  enum class ReadResult { Copied, NotReady, Lost };

  template <class Fill>
  void Store(int error, Fill fill);
  ReadResult Read(std::uint64_t line, char* out, int* error);

  std::array<Slot, kLines> slots_;
  std::atomic<std::uint64_t> written_{0};
  std::mutex flushMutex_;
  std::uint64_t nextToFlush_ = 0;
};
