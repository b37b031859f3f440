/*
 * Keeps what the unit received and answered, and lets tests block until a given event has
 * happened. Record, NoteAnswered and Count update the state under the mutex and then notify
 * changed_; the Wait methods recheck their condition on such a notice until it holds or the
 * timeout ends. Datagrams and sequence histories are bounded and drop their oldest entries, while
 * the counters keep the totals.
 */
#include "sim/Recorder.h"

#include <algorithm>
#include <utility>

namespace simunit {
namespace {

// Enough recent sequences for any lock-step wait; older ones are forgotten.
constexpr std::size_t kSequenceHistory = 4096;

bool Contains(const std::deque<std::uint32_t>& sequences, std::uint32_t sequence) {
  return std::find(sequences.begin(), sequences.end(), sequence) != sequences.end();
}

// Sequences wrap: b is at or after a when it lies less than half the range ahead.
bool AtOrAfter(std::uint32_t b, std::uint32_t a) { return static_cast<std::int32_t>(b - a) >= 0; }

}  // namespace

Recorder::Recorder(std::size_t limit) : limit_(limit) {}

// The caller must hold the mutex. Only the latest 4096 entries stay, so a wait for an older
// sequence times out even though it was once noted.
void Recorder::Remember(std::deque<std::uint32_t>& sequences, std::uint32_t sequence) {
  sequences.push_back(sequence);
  if (sequences.size() > kSequenceHistory) sequences.pop_front();
}

void Recorder::Record(ReceivedDatagram datagram) {
  {
    std::lock_guard lock(mutex_);
    // The index is the running count before this datagram, starting at 0. It stays the same when
    // older datagrams are dropped, so it can differ from the position in Received().
    datagram.index = counters_.received++;
    if (datagram.midi) ++counters_.midi;
    if (datagram.audio) ++counters_.audio;
    if (datagram.request) {
      ++counters_.requests;
      Remember(requested_, datagram.request->head.sequence);
    }
    if (!datagram.kind) ++counters_.undecodable;
    // A limit of 0 stores no datagrams, but the counters and waits still work. Storing comes last
    // because it moves the datagram away.
    if (limit_ > 0) {
      datagrams_.push_back(std::move(datagram));
      if (datagrams_.size() > limit_) datagrams_.pop_front();
    }
  }
  // Notified after the lock is released, so a woken waiter can take the mutex straight away.
  changed_.notify_all();
}

void Recorder::NoteAnswered(std::uint32_t sequence) {
  {
    std::lock_guard lock(mutex_);
    ++counters_.answered;
    Remember(answered_, sequence);
    if (!latestAnswered_ || AtOrAfter(sequence, *latestAnswered_)) latestAnswered_ = sequence;
  }
  changed_.notify_all();
}

// Repeated notes of one sequence are kept once. No wait method looks at unsent_, so nothing is
// notified.
void Recorder::NoteUnsent(std::uint32_t sequence) {
  std::lock_guard lock(mutex_);
  if (!Contains(unsent_, sequence)) Remember(unsent_, sequence);
}

// The pointer to member picks the counter, so one method serves them all, and WaitCounted can wait
// on the same one.
void Recorder::Count(std::uint64_t UnitCounters::*counter, std::uint64_t by) {
  {
    std::lock_guard lock(mutex_);
    counters_.*counter += by;
  }
  changed_.notify_all();
}

std::vector<ReceivedDatagram> Recorder::Received() const {
  std::lock_guard lock(mutex_);
  return {datagrams_.begin(), datagrams_.end()};
}

// Undecodable datagrams have no kind and so match none.
std::vector<ReceivedDatagram> Recorder::Received(unitcodec::DatagramKind kind) const {
  std::lock_guard lock(mutex_);
  std::vector<ReceivedDatagram> matching;
  for (const ReceivedDatagram& datagram : datagrams_)
    if (datagram.kind == kind) matching.push_back(datagram);
  return matching;
}

std::vector<std::uint32_t> Recorder::Unsent() const {
  std::lock_guard lock(mutex_);
  return {unsent_.begin(), unsent_.end()};
}

UnitCounters Recorder::Counters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

// The condition runs with the mutex held, so it may read the state directly but must not call the
// locking methods. It is checked before sleeping, so an event that has already happened returns
// true at once.
template <typename Predicate>
bool Recorder::WaitUntil(std::chrono::milliseconds timeout, Predicate done) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, done);
}

bool Recorder::WaitForRequest(std::uint32_t sequence, std::chrono::milliseconds timeout) const {
  return WaitUntil(timeout, [&] { return Contains(requested_, sequence); });
}

bool Recorder::WaitAnswered(std::uint32_t sequence, std::chrono::milliseconds timeout) const {
  return WaitUntil(timeout, [&] { return Contains(answered_, sequence); });
}

// Looks only at the furthest sequence answered, so earlier ones may have been skipped. The
// comparison survives the wrap: once 2 is answered, a wait for 0xFFFFFFFF succeeds, as 2 -
// 0xFFFFFFFF is 3 in 32 bits.
bool Recorder::WaitAnsweredThrough(std::uint32_t sequence, std::chrono::milliseconds timeout) const {
  return WaitUntil(timeout, [&] { return latestAnswered_ && AtOrAfter(*latestAnswered_, sequence); });
}

bool Recorder::WaitReceived(std::uint64_t total, std::chrono::milliseconds timeout) const {
  return WaitUntil(timeout, [&] { return counters_.received >= total; });
}

bool Recorder::WaitCounted(std::uint64_t UnitCounters::*counter, std::uint64_t total,
                           std::chrono::milliseconds timeout) const {
  return WaitUntil(timeout, [&] { return counters_.*counter >= total; });
}

}  // namespace simunit
