#pragma once
// One instance's view of what the host processes per cycle: the sizes of its calls, told
// to the module's CycleLearner, and the unit block the instance collects its calls into.
// A host announces a block size and may process less each cycle (Qtractor announces 1024
// and processes 256), may split a cycle into shorter calls (at a loop wrap, at an
// automation event) or vary its size. Calls count in cycles: one call of the size, or
// shorter ones that add up to exactly it. A call where the host's loop wraps counts
// neither way: a loop shorter than the block cuts every cycle into pieces of the loop's
// length, which are no cycle of the host. A single cycle unlike the unit block changes
// nothing; kCyclesToLearn of them in a row do (CycleLearner). Audio thread only, but for
// reset.
#include <cstdint>

#include "vst/vst24.h"

class CycleLearner;

class CycleFrames {
 public:
  static constexpr int kCyclesToLearn = 8;

  // GUI side, between streaming operations: calls of a host that announced `announced`,
  // learnt with `learner` (null: the announced size always, as inside the adapter).
  void reset(int announced, CycleLearner* learner);
  // A call of `frames` by an instance that has joined block `joined`; `atWrap` when the
  // call starts or ends where the host's loop wraps.
  void observe(int frames, bool atWrap, std::uint32_t joined);
  // The unit block for a block the instance begins now, having joined block `joined`,
  // with unit blocks of `frames` so far.
  int unitBlockAfter(std::uint32_t joined, int frames) const;
  // The unit block the learner holds now.
  int current() const;

  // Whether a call of `frames` at `time` starts or ends where the host's loop wraps (the
  // loop as the host's cycle positions give it).
  static bool TouchesLoopWrap(const VstTimeInfo& time, int frames);

 private:
  void learnFrom(int frames, std::uint32_t joined);
  void holdTo(int unitFrames, int frames, std::uint32_t joined);
  // A cycle ended; `whole` when it matched the size counted.
  void countLearning(bool whole, int largest, std::uint32_t joined);
  void countHolding(bool held, std::uint32_t joined);

  CycleLearner* learner_ = nullptr;
  int announced_ = 0;
  int counted_ = 0;  // the largest call the learning cycles count
  int run_ = 0;      // frames of shorter calls since the last cycle
  int whole_ = 0;    // cycles of counted_ in a row
  int broken_ = 0;   // cycles in a row that counted_ does not make
  int unlike_ = 0;   // cycles in a row that the unit block does not hold
};
