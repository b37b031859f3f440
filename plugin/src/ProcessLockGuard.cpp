#include "ProcessLockGuard.h"

#include "ProcessSwitches.h"
#include "QuorvinClient.h"

ProcessSwitches& Switches() {
  static ProcessSwitches switches;
  return switches;
}

ProcessLockGuard::ProcessLockGuard() : locked_(Switches().processLock.load(std::memory_order_relaxed)) {
  if (locked_) QuorvinClient::ProcessLock();
}

ProcessLockGuard::~ProcessLockGuard() {
  if (locked_) QuorvinClient::ProcessUnlock();
}
