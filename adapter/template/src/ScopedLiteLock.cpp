/*
 * Pairs Retain and Enter with Leave and Release in mirrored order; taking another lock first drops
 * the current one.
 */
#include "ScopedLiteLock.h"

#include "VCriticalSectionLite.h"

void ScopedLiteLock::Take(VCriticalSectionLite* lock) {
  if (lock_) Drop();
  lock_ = lock;
  if (!lock_) return;
  lock_->Retain();
  lock_->Enter();
  held_ = true;
}

void ScopedLiteLock::Drop() {
  if (lock_ && held_) {
    lock_->Leave();
    held_ = false;
  }
  if (lock_) {
    lock_->Release();
    lock_ = nullptr;
  }
}
