#pragma once
// Decides when an instance counts as connected to its unit and when a missing block
// is a dropout: 20 played blocks connect it; while connected each miss is a dropout,
// and the 20th miss since connecting disconnects it. It also tells whether the unit's
// replies are playing at all, for the editor, which claims no connection before they do.
#include <atomic>

class DropoutHysteresis {
 public:
  static constexpr int kBlocksToConnect = 20;

  // One block's outcome; true when the miss counts as a dropout.
  bool update(bool played);
  void reset();
  bool connected() const { return connected_.load(std::memory_order_relaxed); }
  int goodBlocks() const { return goodBlocks_.load(std::memory_order_relaxed); }
  // A block played since the reset, and since then neither the fall back to not
  // connected nor kBlocksToConnect misses in a row: the unit's replies are playing. Any
  // thread.
  bool replying() const { return goodBlocks() > 0 && missesInRow_.load(std::memory_order_relaxed) < kBlocksToConnect; }

 private:
  // Written by the audio thread; reset from the GUI side.
  std::atomic<bool> connected_{false};
  std::atomic<int> goodBlocks_{0};
  // Misses since the last played block, up to kBlocksToConnect: before connecting, misses
  // leave the good blocks as they are, so a unit that fell silent early shows here.
  std::atomic<int> missesInRow_{0};
};
