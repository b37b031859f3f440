#pragma once
// For tests only: the unit blocks the process's client has shed so far, because a unit's
// replies stood in a queue (LinkPace). Exported, so that a test reaches the client that
// a loaded plug-in module shares.
#include <cstdint>

#include "QuorvinExport.h"

namespace QuorvinClientTesting {

QUORVIN_EXPORT std::uint64_t ShedBlocks();

}  // namespace QuorvinClientTesting
