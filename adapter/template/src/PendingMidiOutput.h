#pragma once
// MIDI a hosted plug-in sends from a thread other than the render path's (its editor's,
// mostly), held until the render path's next block puts it into the output node. The senders
// take turns on a mutex of their own, which the render path never takes: it reads what is
// there with one acquire load and frees the room with one release store. Events past the
// capacity are refused.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class PendingMidiOutput {
 public:
  explicit PendingMidiOutput(std::size_t capacity);
  PendingMidiOutput(const PendingMidiOutput&) = delete;
  PendingMidiOutput& operator=(const PendingMidiOutput&) = delete;

  // Any thread but the render path's; false when there is no room.
  bool Post(std::int32_t deltaFrames, const char* bytes);

  // Render path: `take(deltaFrames, bytes)` for every event posted, oldest first.
  template <class Take>
  void TakeAll(Take&& take) {
    const std::size_t posted = posted_.load(std::memory_order_acquire);
    std::size_t taken = taken_.load(std::memory_order_relaxed);
    for (; taken != posted; ++taken) {
      const Event& event = events_[taken % capacity_];
      take(event.deltaFrames, event.bytes);
    }
    taken_.store(taken, std::memory_order_release);
  }

 private:
  struct Event {
    std::int32_t deltaFrames;
    char bytes[4];
  };

  std::mutex senders_;
  std::unique_ptr<Event[]> events_;
  std::size_t capacity_;
  // Counted from construction: posted - taken events wait.
  std::atomic<std::size_t> posted_{0};
  std::atomic<std::size_t> taken_{0};
};
