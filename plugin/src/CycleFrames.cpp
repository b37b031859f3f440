#include "CycleFrames.h"

#include "QuorvinExport.h"

void CycleFrames::reset(int announced, bool learn) {
  announced_ = current_ = announced;
  largest_ = run_ = cycles_ = 0;
  settled_ = !learn || announced <= 0;
}

QUORVIN_AUDIO_PATH int CycleFrames::observe(int frames) {
  if (settled_ || frames <= 0) return current_;
  if (frames >= announced_) {
    settle();
    return current_;
  }
  if (frames > largest_) {
    // A cycle larger than the one learnt: the host's cycle is not what it looked like.
    if (current_ != announced_) {
      settle();
      return current_;
    }
    largest_ = frames;
    run_ = 0;
    cycles_ = 1;
  } else {
    run_ += frames;
    if (run_ > largest_) {
      settle();
      return current_;
    }
    if (run_ == largest_) {
      run_ = 0;
      ++cycles_;
    }
  }
  if (cycles_ >= kCyclesToLearn) current_ = largest_;
  return current_;
}
