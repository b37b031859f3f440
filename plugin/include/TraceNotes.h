#pragma once
// What the dropout trace saw on the audio thread, kept raw (a wall-clock second, counts
// and the ring's sequences) until the GUI side writes it: the wall time is turned into
// local-time text there, since the time zone look-up takes a lock of the C library and
// may read files. One writer (the instance's audio thread), one reader (its idle tick,
// under the state lock); a note that finds the queue full is counted, not kept.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "ReceiveRing.h"

struct TraceNote {
  enum class Kind { Connected, Disconnected, Dropout, ReceivedBuffers };
  Kind kind = Kind::Connected;
  std::time_t wallSeconds = 0;
  double secondsInMinute = 0.0;
  std::uint32_t bufferCount = 0;
  // ReceivedBuffers: each slot's sequence (-1 empty) and when it last changed.
  std::array<std::int64_t, ReceiveRing::kSlots> sequences{};
  std::array<double, ReceiveRing::kSlots> arrivals{};
};

class TraceNotes {
 public:
  static constexpr std::size_t kCapacity = 32;

  // Audio thread. False when the queue is full.
  bool push(const TraceNote& note);
  // Reader: the oldest waiting note, or null; pop() releases it.
  const TraceNote* front() const;
  void pop();
  // Notes lost to a full queue since the last call.
  unsigned takeLost() { return lost_.exchange(0, std::memory_order_relaxed); }

 private:
  std::array<TraceNote, kCapacity> notes_{};
  std::atomic<std::size_t> written_{0};
  std::atomic<std::size_t> read_{0};
  std::atomic<unsigned> lost_{0};
};
