/*
 * Holds the client's processing lock for a scope if the process-wide switch asks for it, and lets
 * the holder give it up and take it back midway.
 */
#include "ProcessLockGuard.h"

#include "ProcessSwitches.h"
#include "QuorvinClient.h"

QUORVIN_AUDIO_PATH ProcessSwitches& Switches() {
  static ProcessSwitches switches;
  return switches;
}

// The switch is read once, so changing it during the guard's life cannot unbalance lock and
// unlock.
QUORVIN_AUDIO_PATH ProcessLockGuard::ProcessLockGuard()
    : locked_(Switches().processLock.load(std::memory_order_relaxed)), held_(locked_) {
  if (locked_) QuorvinClient::ProcessLock();
}

QUORVIN_AUDIO_PATH ProcessLockGuard::~ProcessLockGuard() {
  if (held_) QuorvinClient::ProcessUnlock();
}

QUORVIN_AUDIO_PATH void ProcessLockGuard::release() {
  if (!held_) return;
  held_ = false;
  QuorvinClient::ProcessUnlock();
}

QUORVIN_AUDIO_PATH void ProcessLockGuard::retake() {
  if (!locked_ || held_) return;
  QuorvinClient::ProcessLock();
  held_ = true;
}
