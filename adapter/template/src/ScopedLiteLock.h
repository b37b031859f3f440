#pragma once
// Holds a light lock for the length of a block; a null lock does nothing.
class VCriticalSectionLite;

class ScopedLiteLock {
 public:
  ScopedLiteLock() = default;
  explicit ScopedLiteLock(VCriticalSectionLite* lock) { Take(lock); }
  ~ScopedLiteLock() { Drop(); }

  ScopedLiteLock(const ScopedLiteLock&) = delete;
  ScopedLiteLock& operator=(const ScopedLiteLock&) = delete;

  void Take(VCriticalSectionLite* lock);
  void Drop();

 private:
  VCriticalSectionLite* lock_ = nullptr;
  bool held_ = false;
};
