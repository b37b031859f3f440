#pragma once
// Applies the fault rules that fired for one reply: what goes on the wire, and
// whether it goes now, later, twice or not at all.

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/BigEndian.h"
#include "codec/Datagrams.h"
#include "sim/FaultRule.h"

namespace simunit {

struct ShapedReply {
  unitcodec::Bytes bytes;
  bool drop = false;
  unsigned copies = 1;
  bool reorder = false;
  std::optional<std::uint32_t> delayBlocks;
  bool junkFirst = false;  // a 1-byte datagram goes out before it
  // A copy with other audio that goes first, from another port of the unit's address.
  std::optional<unitcodec::Bytes> forgedFirst;
};

ShapedReply ShapeReply(unitcodec::AudioDatagram reply, const std::vector<FaultRule>& rules);

}  // namespace simunit
