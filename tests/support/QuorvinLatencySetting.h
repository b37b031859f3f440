#pragma once
// The latency the plug-ins start with, as their latency menu stores it: half the unit
// blocks it stands for, under the current user's Quorvin key of the test's machine state.
#include <cstdint>

namespace realhosts {

bool StoreQuorvinHalfLatency(std::uint32_t half);

}  // namespace realhosts
