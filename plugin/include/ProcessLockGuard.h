#pragma once
// Holds the client library's processing lock for a scope, unless the module's
// process-lock switch is off.
class ProcessLockGuard {
 public:
  ProcessLockGuard();
  ~ProcessLockGuard();
  ProcessLockGuard(const ProcessLockGuard&) = delete;
  ProcessLockGuard& operator=(const ProcessLockGuard&) = delete;

  // Lets the lock go for an offline render's wait for a reply, and takes it again: the
  // one wait of a block never holds up the other instances' blocks.
  void release();
  void retake();

 private:
  bool locked_;
  bool held_;
};
