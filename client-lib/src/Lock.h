#pragma once
// A critical section with a state word. While the lock is not usable (its critical
// section could not be made) entering and leaving do nothing and never block.
#include "win/sync.h"

class Lock {
 public:
  static constexpr int kUsable = 0;
  static constexpr int kNotUsable = 1;

  // A thread that finds the lock held looks spinCount times, a pause apart, before it
  // sleeps until the lock is left.
  explicit Lock(unsigned spinCount = 0);
  ~Lock();

  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // 0 after entering or leaving; the state, untouched, when the lock is not usable.
  int Enter();
  int Leave();

  int State() const { return state_; }

 private:
  int state_ = kNotUsable;
  win::CRITICAL_SECTION section_{};
};
