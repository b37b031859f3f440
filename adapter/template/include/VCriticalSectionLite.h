#pragma once
// A recursive lock on the heap that can be held through a pointer.
#include "win/sync.h"

class VCriticalSectionLite {
 public:
  VCriticalSectionLite();
  // Builds the library's default lock; leaves the default-lock pointer alone.
  explicit VCriticalSectionLite(int ignored);
  virtual ~VCriticalSectionLite();

  VCriticalSectionLite(const VCriticalSectionLite&) = delete;
  VCriticalSectionLite& operator=(const VCriticalSectionLite&) = delete;

  virtual void Retain();
  virtual void Release();

  void Enter();
  void Leave();
  // timeoutMs < 1 blocks; otherwise tries every 5 ms until the time is used up.
  bool TryEnter(int timeoutMs);
  // One attempt that never waits: for the audio thread, which must not sleep.
  bool TryEnterNow();

 private:
  win::CRITICAL_SECTION* section_ = nullptr;
  int keep_ = 1;
};
