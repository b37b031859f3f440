#pragma once
// Holds the client library's processing lock for a scope, unless the module's
// process-lock switch is off.
class ProcessLockGuard {
 public:
  ProcessLockGuard();
  ~ProcessLockGuard();
  ProcessLockGuard(const ProcessLockGuard&) = delete;
  ProcessLockGuard& operator=(const ProcessLockGuard&) = delete;

 private:
  bool locked_;
};
