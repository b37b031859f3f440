/*
 * Smooths single played or missed blocks into a connected state that changes only after
 * kBlocksToConnect of them. The loads and stores are separate steps, so update needs a single
 * calling thread.
 */
#include "DropoutHysteresis.h"

#include "QuorvinExport.h"

QUORVIN_AUDIO_PATH bool DropoutHysteresis::update(bool played) {
  bool connected = connected_.load(std::memory_order_relaxed);
  int good = goodBlocks_.load(std::memory_order_relaxed);
  const int misses = missesInRow_.load(std::memory_order_relaxed);
  if (played) {
    // Misses while disconnected take nothing off this count, and played blocks while connected add
    // nothing to it.
    if (!connected && good < kBlocksToConnect) {
      ++good;
      if (good == kBlocksToConnect) connected = true;
    }
    if (misses != 0) missesInRow_.store(0, std::memory_order_relaxed);
  } else {
    if (connected && good > 0) {
      --good;
      if (good == 0) connected = false;
    }
    if (misses < kBlocksToConnect) missesInRow_.store(misses + 1, std::memory_order_relaxed);
  }
  goodBlocks_.store(good, std::memory_order_relaxed);
  connected_.store(connected, std::memory_order_relaxed);
  // The miss that ends the connection returns false.
  return !played && connected;
}

void DropoutHysteresis::reset() {
  connected_.store(false, std::memory_order_relaxed);
  goodBlocks_.store(0, std::memory_order_relaxed);
  missesInRow_.store(0, std::memory_order_relaxed);
}
