#pragma once
// For tests only: the last unit block whose requests went out to the units, from any
// client of the process. A host's cycle ends with its block asked for; a request that
// waits for the next cycle reaches a unit that uses its time too late. Exported, so that
// a test reaches the client that a loaded plug-in module shares.
#include <cstdint>

#include "QuorvinExport.h"

namespace QuorvinClientTesting {

QUORVIN_EXPORT std::uint32_t LastAskedBlock();

}  // namespace QuorvinClientTesting
