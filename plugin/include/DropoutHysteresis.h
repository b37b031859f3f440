#pragma once
// Decides when an instance counts as connected to its unit and when a missing block
// is a dropout: 20 played blocks connect it; while connected each miss is a dropout,
// and the 20th miss since connecting disconnects it.
#include <atomic>

class DropoutHysteresis {
 public:
  static constexpr int kBlocksToConnect = 20;

  // One block's outcome; true when the miss counts as a dropout.
  bool update(bool played);
  void reset();
  bool connected() const { return connected_.load(std::memory_order_relaxed); }
  int goodBlocks() const { return goodBlocks_.load(std::memory_order_relaxed); }

 private:
  // Written by the audio thread; reset from the GUI side.
  std::atomic<bool> connected_{false};
  std::atomic<int> goodBlocks_{0};
};
