#pragma once
// Lets a test see that a change has begun on another thread, so that it can end the block
// the change waits for at a known point.
#include "ProcessingGate.h"

struct ProcessingGateProbe {
  static bool ChangeBegun(const ProcessingGate& gate) { return gate.changes_.load(std::memory_order_acquire) != 0; }
};
