#pragma once
// What the host processes per cycle, learnt from the sizes of its calls. A host announces
// a block size and may process less each cycle (one was seen to announce 1024 and process
// 256), and may split a cycle into shorter calls (at a loop wrap, at an automation event)
// or vary its size. The unit block follows the cycle: the announced size, unless every
// call stays within one smaller size and the shorter ones add up to exactly that size, for
// kCyclesToLearn cycles in a row; then that size, until a call shows otherwise, after which
// the announced size holds until the block size is set again. Audio thread only.
class CycleFrames {
 public:
  static constexpr int kCyclesToLearn = 8;

  // A new announced size (or a host that must keep it): starts learning again.
  void reset(int announced, bool learn);
  // A call of `frames`; answers the unit block size from this call on.
  int observe(int frames);
  int current() const { return current_; }

 private:
  void settle() {
    settled_ = true;
    current_ = announced_;
  }

  int announced_ = 0;
  int current_ = 0;
  int largest_ = 0;  // the largest call since learning began
  int run_ = 0;      // frames of the shorter calls since the last whole cycle
  int cycles_ = 0;   // whole cycles of largest_ in a row
  bool settled_ = true;
};
