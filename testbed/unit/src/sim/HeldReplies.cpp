/*
 * Holds datagrams back for later sending, in two queues: one is released after the next reply, the
 * other once a given request sequence has been reached.
 */
#include "sim/HeldReplies.h"

#include <utility>

namespace simunit {
namespace {

// Bounds what a test can make the unit hold when the requests stop coming.
constexpr std::size_t kDelayedLimit = 4096;

}  // namespace

void HeldReplies::HoldForNextReply(OutgoingDatagram datagram) { afterReply_.push_back(std::move(datagram)); }

void HeldReplies::HoldUntilRequest(std::uint32_t sequence, OutgoingDatagram datagram) {
  delayed_.push_back(Delayed{sequence, std::move(datagram)});
  // Past the limit the oldest held datagram is discarded unsent.
  if (delayed_.size() > kDelayedLimit) delayed_.pop_front();
}

std::vector<OutgoingDatagram> HeldReplies::TakeAfterReply() { return std::exchange(afterReply_, {}); }

std::vector<OutgoingDatagram> HeldReplies::TakeDue(std::uint32_t answeredSequence) {
  std::vector<OutgoingDatagram> due;
  for (auto it = delayed_.begin(); it != delayed_.end();) {
    // The signed difference survives wrapping: due 4294967295 and answered 1 differ by 2, so it is
    // released.
    if (static_cast<std::int32_t>(answeredSequence - it->dueSequence) >= 0) {
      due.push_back(std::move(it->datagram));
      it = delayed_.erase(it);
    } else {
      ++it;
    }
  }
  return due;
}

void HeldReplies::Clear() {
  afterReply_.clear();
  delayed_.clear();
}

}  // namespace simunit
