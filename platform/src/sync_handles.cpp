#include "win/sync_handles.h"

#include <memory>
#include <new>

#include "named_mutex.h"
#include "win/error.h"

namespace win {

namespace {

class MutexObject : public HandleObject {
 public:
  explicit MutexObject(bool owned) : HandleObject(kMutexHandleKind), owned_(owned) {}

 private:
  bool owned_;
};

class SemaphoreObject : public HandleObject {
 public:
  SemaphoreObject(LONG count, LONG maximum)
      : HandleObject(kSemaphoreHandleKind), count_(count), maximum_(maximum) {}

 private:
  LONG count_;
  LONG maximum_;
};

template <class T, class... Args>
HANDLE Register(Args... args) {
  std::shared_ptr<T> object(new (std::nothrow) T(args...));
  if (!object) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return RegisterHandle(std::move(object));
}

}  // namespace

HANDLE CreateMutex(const void* /*securityAttributes*/, BOOL initialOwner, const char* name) {
  if (name) return detail::CreateNamedMutex(initialOwner, name);
  return Register<MutexObject>(initialOwner != FALSE);
}

HANDLE CreateSemaphore(const void* /*securityAttributes*/, LONG initialCount, LONG maximumCount,
                       const char* name) {
  if (name) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Register<SemaphoreObject>(initialCount, maximumCount);
}

}  // namespace win
