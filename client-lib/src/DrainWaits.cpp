/*
 * Process-wide atomics through which one thread sets a hook and a wait limit that the audio path
 * reads, and which count the waits it notes.
 */
#include "testing/DrainWaits.h"

#include <atomic>

#include "QuorvinExport.h"

namespace QuorvinClientTesting {

namespace {
std::atomic<DrainHook> drainHook{nullptr};
std::atomic<std::int64_t> longestDrainWait{0};
std::atomic<std::uint64_t> drainWaits{0};
}  // namespace

void SetDrainHook(DrainHook hook) { drainHook.store(hook); }

// Acquire pairs with the store in SetDrainHook, so what the setter wrote before is visible to the
// hook.
QUORVIN_AUDIO_PATH DrainHook CurrentDrainHook() { return drainHook.load(std::memory_order_acquire); }

void SetLongestDrainWait(std::chrono::microseconds longest) { longestDrainWait.store(longest.count()); }

QUORVIN_AUDIO_PATH std::chrono::microseconds LongestDrainWait(std::chrono::microseconds own) {
  const std::int64_t set = longestDrainWait.load(std::memory_order_relaxed);
  // Zero or less leaves the caller's limit: 0 with own 500 gives 500.
  return set > 0 ? std::chrono::microseconds(set) : own;
}

std::uint64_t DrainWaits() { return drainWaits.load(); }

QUORVIN_AUDIO_PATH void NoteDrainWait() { drainWaits.fetch_add(1, std::memory_order_relaxed); }

}  // namespace QuorvinClientTesting
