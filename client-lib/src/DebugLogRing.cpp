#include "DebugLogRing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {
constexpr std::uint64_t kBusy = 1;

constexpr std::uint64_t StampOf(std::uint64_t line) { return (line + 1) << 1; }

// "<line>: <text of error>\n", cut to the line's limit and ended with a newline.
void AppendErrorText(char* line, int error) {
  constexpr std::size_t kChars = DebugLogRing::kLineChars;
  std::size_t length = strnlen(line, kChars + 1);
  if (length > 0 && line[length - 1] == '\n') --length;
  char reason[256];
  const char* text = strerror_r(error, reason, sizeof reason);
  if (length < kChars) {
    const int added = std::snprintf(line + length, kChars + 1 - length, ": %s", text);
    if (added > 0) length = std::min(kChars, length + static_cast<std::size_t>(added));
  }
  line[length++] = '\n';
  line[length] = '\0';
}
}  // namespace

template <class Fill>
void DebugLogRing::Store(int error, Fill fill) {
  const std::uint64_t line = written_.fetch_add(1, std::memory_order_acq_rel);
  Slot& slot = slots_[line % kLines];
  const std::uint64_t mine = StampOf(line);
  std::uint64_t current = slot.stamp.load(std::memory_order_acquire);
  for (unsigned spins = 0;;) {
    // A newer line already owns the slot: ours is one of the overwritten oldest.
    if ((current & ~kBusy) > mine) return;
    if (current & kBusy) {
      // Only when 500 lines were claimed while one older line is still being written,
      // or while the flusher copies this slot; both finish within microseconds.
      if (++spins % 64 == 0) std::this_thread::yield();
      current = slot.stamp.load(std::memory_order_acquire);
      continue;
    }
    if (slot.stamp.compare_exchange_weak(current, mine | kBusy, std::memory_order_acquire, std::memory_order_acquire)) {
      break;
    }
  }
  slot.error = error;
  fill(slot.text);
  slot.stamp.store(mine, std::memory_order_release);
}

void DebugLogRing::Add(const char* format, va_list args) {
  Store(0, [&](char* text) {
    va_list copy;
    va_copy(copy, args);
    if (std::vsnprintf(text, kLineChars + 1, format, copy) < 0) text[0] = '\0';
    va_end(copy);
  });
}

void DebugLogRing::AddText(const char* text, int error) {
  Store(error, [&](char* out) {
    std::size_t length = strnlen(text, kTextBytes - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
  });
}

DebugLogRing::ReadResult DebugLogRing::Read(std::uint64_t line, char* out, int* error) {
  Slot& slot = slots_[line % kLines];
  const std::uint64_t complete = StampOf(line);
  std::uint64_t current = slot.stamp.load(std::memory_order_acquire);
  while (current == complete) {
    if (slot.stamp.compare_exchange_weak(current, complete | kBusy, std::memory_order_acquire,
                                         std::memory_order_acquire)) {
      std::memcpy(out, slot.text, kTextBytes);
      *error = slot.error;
      slot.stamp.store(complete, std::memory_order_release);
      out[kTextBytes - 1] = '\0';
      return ReadResult::Copied;
    }
  }
  // Our line or an older one still in the slot: its writer has not finished yet.
  if ((current & ~kBusy) <= complete) return ReadResult::NotReady;
  return ReadResult::Lost;
}

void DebugLogRing::Flush(const std::function<void(const char*)>& write) {
  std::lock_guard<std::mutex> lock(flushMutex_);
  const std::uint64_t count = written_.load(std::memory_order_acquire);
  if (count - nextToFlush_ > kLines) nextToFlush_ = count - kLines;
  char line[kTextBytes];
  while (nextToFlush_ < count) {
    int error = 0;
    ReadResult result = Read(nextToFlush_, line, &error);
    if (result == ReadResult::NotReady) break;
    ++nextToFlush_;
    if (result != ReadResult::Copied) continue;
    if (error != 0) AppendErrorText(line, error);
    write(line);
  }
}
