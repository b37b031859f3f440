#include "ProcessLockGuard.h"

#include "ProcessSwitches.h"
#include "QuorvinClient.h"

QUORVIN_AUDIO_PATH ProcessSwitches& Switches() {
  static ProcessSwitches switches;
  return switches;
}

QUORVIN_AUDIO_PATH ProcessLockGuard::ProcessLockGuard()
    : locked_(Switches().processLock.load(std::memory_order_relaxed)) {
  if (locked_) QuorvinClient::ProcessLock();
}

QUORVIN_AUDIO_PATH ProcessLockGuard::~ProcessLockGuard() {
  if (locked_) QuorvinClient::ProcessUnlock();
}
