#pragma once
// Replies that faults hold back: until the next reply has gone (reorder), or
// until the request of a later block has been answered (delay).

#include <cstdint>
#include <deque>
#include <vector>

#include "codec/BigEndian.h"

namespace simunit {

struct OutgoingDatagram {
  unitcodec::Bytes bytes;
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

class HeldReplies {
 public:
  void HoldForNextReply(OutgoingDatagram datagram);
  void HoldUntilRequest(std::uint32_t sequence, OutgoingDatagram datagram);

  // The replies waiting for the next one to go, in the order they were held.
  std::vector<OutgoingDatagram> TakeAfterReply();
  // The delayed replies whose request has now been answered.
  std::vector<OutgoingDatagram> TakeDue(std::uint32_t answeredSequence);
  void Clear();

 private:
  struct Delayed {
    std::uint32_t dueSequence;
    OutgoingDatagram datagram;
  };
  std::vector<OutgoingDatagram> afterReply_;
  std::deque<Delayed> delayed_;
};

}  // namespace simunit
