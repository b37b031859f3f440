#pragma once
// Everything a unit received, decoded, with its counters and the requests it has
// answered. Thread-safe: the unit's thread writes, tests read and wait.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/ReceivedDatagram.h"
#include "sim/UnitCounters.h"

namespace simunit {

class Recorder {
 public:
  explicit Recorder(std::size_t limit);

  // Numbers and keeps the datagram, dropping the oldest beyond the limit.
  void Record(ReceivedDatagram datagram);
  void NoteAnswered(std::uint32_t sequence);
  // A reply to `sequence` could not be sent (the unit's send buffer full).
  void NoteUnsent(std::uint32_t sequence);
  void Count(std::uint64_t UnitCounters::*counter, std::uint64_t by = 1);

  std::vector<ReceivedDatagram> Received() const;
  std::vector<ReceivedDatagram> Received(unitcodec::DatagramKind kind) const;
  UnitCounters Counters() const;
  // The sequences of the latest replies that could not be sent, once each.
  std::vector<std::uint32_t> Unsent() const;

  // Each returns false when the deadline passes first.
  bool WaitForRequest(std::uint32_t sequence, std::chrono::milliseconds timeout) const;
  bool WaitAnswered(std::uint32_t sequence, std::chrono::milliseconds timeout) const;
  // Request `sequence` or a later one (in wrapping order) has been answered.
  bool WaitAnsweredThrough(std::uint32_t sequence, std::chrono::milliseconds timeout) const;
  bool WaitReceived(std::uint64_t total, std::chrono::milliseconds timeout) const;
  // The counter has reached total.
  bool WaitCounted(std::uint64_t UnitCounters::*counter, std::uint64_t total, std::chrono::milliseconds timeout) const;

 private:
  template <typename Predicate>
  bool WaitUntil(std::chrono::milliseconds timeout, Predicate done) const;
  static void Remember(std::deque<std::uint32_t>& sequences, std::uint32_t sequence);

  const std::size_t limit_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<ReceivedDatagram> datagrams_;
  UnitCounters counters_;
  std::deque<std::uint32_t> requested_;
  std::deque<std::uint32_t> answered_;
  std::deque<std::uint32_t> unsent_;
  std::optional<std::uint32_t> latestAnswered_;
};

}  // namespace simunit
