/*
 * The constructor alone writes the state, so Enter, Leave and the destructor read it without
 * synchronization and skip the section when it was never made.
 */
#include "Lock.h"

#include "QuorvinExport.h"

Lock::Lock(unsigned spinCount) {
  if (win::InitializeCriticalSectionAndSpinCount(&section_, spinCount)) state_ = kUsable;
}

Lock::~Lock() {
  if (state_ == kUsable) win::DeleteCriticalSection(&section_);
}

QUORVIN_AUDIO_PATH int Lock::Enter() {
  if (state_ != kUsable) return state_;
  win::EnterCriticalSection(&section_);
  return kUsable;
}

QUORVIN_AUDIO_PATH int Lock::Leave() {
  if (state_ != kUsable) return state_;
  win::LeaveCriticalSection(&section_);
  return kUsable;
}
