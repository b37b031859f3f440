#pragma once
// Holds the client library's stream lock for a scope: the instance's receive ring is
// read inside it, since any instance's receive may be filing into the ring meanwhile,
// whatever the process-lock switch says.
#include "QuorvinClient.h"

class StreamLockGuard {
 public:
  // Takes over a stream lock the caller holds already (QuorvinClient::ReceiveAudioHoldingStream).
  enum Held { kHeld };

  StreamLockGuard() { QuorvinClient::StreamLock(); }
  explicit StreamLockGuard(Held) {}
  ~StreamLockGuard() { QuorvinClient::StreamUnlock(); }
  StreamLockGuard(const StreamLockGuard&) = delete;
  StreamLockGuard& operator=(const StreamLockGuard&) = delete;
};
