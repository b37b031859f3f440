#pragma once
// For tests only: the datagrams the process's client has dropped so far because a unit
// socket's send queue could not take them at once, or its bound turned them away
// (SendRoom). Exported, so that a test reaches the client that a loaded plug-in module
// shares.
#include <cstdint>

#include "QuorvinExport.h"

namespace QuorvinClientTesting {

QUORVIN_EXPORT std::uint64_t DroppedSends();

}  // namespace QuorvinClientTesting
