#pragma once
// One-line descriptions of datagrams for the unit's verbose output.

#include <string>

#include "sim/ReceivedDatagram.h"

namespace simunit {

// "<peer> AREQ seq 12 frames 256 half-latency 4 mask 0,3,17", "<peer> 1 bytes, undecodable: ..."
std::string DescribeDatagram(const ReceivedDatagram& datagram);

}  // namespace simunit
