#pragma once
// Mutex names: one lock file per name under the machine-state root, held with flock, so a
// name is "taken" exactly while some live process (or handle) holds it.
#include <memory>

#include "win/types.h"

namespace win::detail {

// The lock file of one named mutex handle.
class MutexName {
 public:
  // Opens the lock file and tries to take the name. Null with the last error set when the
  // file cannot be made.
  static std::unique_ptr<MutexName> Open(const char* name);
  ~MutexName();
  MutexName(const MutexName&) = delete;
  MutexName& operator=(const MutexName&) = delete;

  // One attempt to take the name, which then stays held until the handle closes; true
  // when this handle holds it. Callers serialise the calls.
  bool TryTake();
  bool Held() const { return held_; }

 private:
  explicit MutexName(int fd) : fd_(fd) {}

  int fd_;
  bool held_ = false;
};

}  // namespace win::detail
