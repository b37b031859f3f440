#include "Lock.h"

Lock::Lock() {
  if (win::InitializeCriticalSectionAndSpinCount(&section_, 0)) state_ = kUsable;
}

Lock::~Lock() {
  if (state_ == kUsable) win::DeleteCriticalSection(&section_);
}

int Lock::Enter() {
  if (state_ != kUsable) return state_;
  win::EnterCriticalSection(&section_);
  return kUsable;
}

int Lock::Leave() {
  if (state_ != kUsable) return state_;
  win::LeaveCriticalSection(&section_);
  return kUsable;
}
