#pragma once
// Holds the client library's stream lock for a scope: the instance's receive ring is
// read inside it, since any instance's receive may be filing into the ring meanwhile,
// whatever the process-lock switch says.
#include "QuorvinClient.h"

class StreamLockGuard {
 public:
  StreamLockGuard() { QuorvinClient::StreamLock(); }
  ~StreamLockGuard() { QuorvinClient::StreamUnlock(); }
  StreamLockGuard(const StreamLockGuard&) = delete;
  StreamLockGuard& operator=(const StreamLockGuard&) = delete;
};
