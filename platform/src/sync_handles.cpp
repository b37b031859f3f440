/*
 * Implements mutex, semaphore and event handles, each object with its own lock and condition
 * variable. The create functions register an object and return its handle; the release, set and
 * reset functions look the handle up by type and change the object's state under its lock, waking
 * waiters when the change may let them through. Wait blocks until the object's condition holds or
 * the deadline passes, and takes what it waited for before letting go of the lock. A mutex with a
 * name has an earlier stage, in which the name itself is polled for.
 */
#include "win/sync_handles.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "named_mutex.h"
#include "win/error.h"

namespace win {

namespace {

using RealClock = std::chrono::steady_clock;

// How often a wait looks again at a mutex name that another process holds: a lock file
// cannot wake anyone.
constexpr auto kNamePollStep = std::chrono::milliseconds(5);

// The real-time end of a wait of `milliseconds`; none for INFINITE.
class Deadline {
 public:
  // The end is fixed once, so the stages of a wait share one budget: a wait of 100 ms that spends
  // 60 on the name has 40 left for the owner. For INFINITE the computed end is not used, as
  // forever_ is tested first.
  explicit Deadline(DWORD milliseconds)
      : forever_(milliseconds == INFINITE), end_(RealClock::now() + std::chrono::milliseconds(milliseconds)) {}

  // Waits on `changed` until `ready` holds: false when the deadline came first.
  template <class Ready>
  bool Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Ready ready) const {
    if (forever_) {
      changed.wait(lock, ready);
      return true;
    }
    // The condition is tested before sleeping and once more at the deadline, so a wait of 0 ms
    // still takes an object that is free.
    return changed.wait_until(lock, end_, ready);
  }

  bool Passed() const { return !forever_ && RealClock::now() >= end_; }

  // Can be negative once the end has passed; sleeping for such a time returns at once.
  RealClock::duration Left() const { return forever_ ? RealClock::duration::max() : end_ - RealClock::now(); }

 private:
  bool forever_;
  RealClock::time_point end_;
};

// A recursive mutex that belongs to a thread. It is free when depth_ is 0; otherwise owner_ holds
// it and must release it as often as it took it.
class MutexObject : public HandleObject {
 public:
  static constexpr HandleKind kKind = kMutexHandleKind;

  MutexObject(bool owned, std::unique_ptr<detail::MutexName> name) : HandleObject(kKind), name_(std::move(name)) {
    if (owned) Take();
  }

  DWORD Wait(DWORD milliseconds) override {
    Deadline deadline(milliseconds);
    // The name comes first and without mutex_ held, so a thread polling for it does not block
    // another one in Release.
    if (!AwaitName(deadline)) return WAIT_TIMEOUT;
    std::unique_lock lock(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    // The owner passes at once and only goes one level deeper: after two waits it takes two
    // releases to free the mutex.
    if (!deadline.Wait(lock, changed_, [&] { return depth_ == 0 || owner_ == self; })) return WAIT_TIMEOUT;
    Take();
    return WAIT_OBJECT_0;
  }

  bool Release() {
    std::lock_guard lock(mutex_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return false;
    if (--depth_ == 0) {
      owner_ = {};
      changed_.notify_all();
    }
    return true;
  }

 private:
  // Called with mutex_ held, or before the object is shared.
  void Take() {
    owner_ = std::this_thread::get_id();
    ++depth_;
  }

  // A handle whose name another holder has takes the name first.
  bool AwaitName(const Deadline& deadline) {
    if (!name_) return true;
    for (;;) {
      {
        std::lock_guard lock(nameMutex_);
        // Several threads can wait on the same handle, so nameMutex_ lets one at a time try the
        // name. It is dropped before the sleep.
        if (name_->TryTake()) return true;
      }
      if (deadline.Passed()) return false;
      // With 3 ms left the sleep is 3 ms rather than the full step of 5, so the wait does not
      // overshoot by a step.
      std::this_thread::sleep_for(std::min<RealClock::duration>(kNamePollStep, deadline.Left()));
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread::id owner_;
  unsigned long depth_ = 0;
  std::mutex nameMutex_;
  std::unique_ptr<detail::MutexName> name_;
};

class SemaphoreObject : public HandleObject {
 public:
  static constexpr HandleKind kKind = kSemaphoreHandleKind;

  SemaphoreObject(LONG count, LONG maximum) : HandleObject(kKind), count_(count), maximum_(maximum) {}

  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock lock(mutex_);
    if (!Deadline(milliseconds).Wait(lock, changed_, [&] { return count_ > 0; })) return WAIT_TIMEOUT;
    --count_;
    return WAIT_OBJECT_0;
  }

  // The count before, or an error code for the last error.
  DWORD Release(LONG releaseCount, LONG* previousCount) {
    std::lock_guard lock(mutex_);
    // Compared by subtraction because the sum could overflow. With a maximum of 5 and a count of
    // 3, releasing 2 succeeds, while releasing 3 is refused and changes neither the count nor
    // previousCount.
    if (releaseCount > maximum_ - count_) return ERROR_TOO_MANY_POSTS;
    if (previousCount) *previousCount = count_;
    count_ += releaseCount;
    // One release can free several units, so all waiters wake and test the count again; those that
    // find 0 go back to sleep.
    changed_.notify_all();
    return ERROR_SUCCESS;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  LONG count_;
  LONG maximum_;
};

class EventObject : public HandleObject {
 public:
  static constexpr HandleKind kKind = kEventHandleKind;

  EventObject(bool manualReset, bool signalled) : HandleObject(kKind), manualReset_(manualReset), set_(signalled) {}

  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock lock(mutex_);
    if (!Deadline(milliseconds).Wait(lock, changed_, [&] { return set_; })) return WAIT_TIMEOUT;
    // Cleared under the same lock that saw it set, so one Set lets a single waiter through, and
    // two Sets with no wait between them count as one. A manual event stays set until ResetEvent.
    if (!manualReset_) set_ = false;
    return WAIT_OBJECT_0;
  }

  void Set(bool signalled) {
    std::lock_guard lock(mutex_);
    set_ = signalled;
    if (set_) changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool manualReset_;
  bool set_;
};

template <class T, class... Args>
HANDLE Register(Args&&... args) {
  std::shared_ptr<T> object(new (std::nothrow) T(std::forward<Args>(args)...));
  if (!object) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return RegisterHandle(std::move(object));
}

// True when the caller must give up: semaphores and events exist only without a name. Any pointer
// but null counts as a name, even to an empty string.
bool RefuseName(const char* name) {
  if (!name) return false;
  SetLastError(ERROR_NOT_SUPPORTED);
  return true;
}

}  // namespace

HANDLE CreateMutex(const void* /*securityAttributes*/, BOOL initialOwner, const char* name) {
  if (!name) return Register<MutexObject>(initialOwner != FALSE, nullptr);
  std::unique_ptr<detail::MutexName> lock = detail::MutexName::Open(name);
  if (!lock) return nullptr;
  // Read before the name is moved into the object. When another holder has the name, the caller
  // still gets a handle but not ownership, whatever initialOwner says, and learns of it from
  // ERROR_ALREADY_EXISTS; otherwise the last error is cleared.
  const bool taken = !lock->Held();
  HANDLE handle = Register<MutexObject>(initialOwner != FALSE && !taken, std::move(lock));
  if (handle) SetLastError(taken ? ERROR_ALREADY_EXISTS : 0);
  return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = LookupHandleAs<MutexObject>(mutex);
  if (!object) return FALSE;
  if (!object->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

HANDLE CreateSemaphore(const void* /*securityAttributes*/, LONG initialCount, LONG maximumCount, const char* name) {
  if (RefuseName(name)) return nullptr;
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Register<SemaphoreObject>(initialCount, maximumCount);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
  auto object = LookupHandleAs<SemaphoreObject>(semaphore);
  if (!object) return FALSE;
  // Refused here because the limit check in Release would let a negative count through and lower
  // the semaphore.
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error = object->Release(releaseCount, previousCount);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

HANDLE CreateEvent(const void* /*securityAttributes*/, BOOL manualReset, BOOL initialState, const char* name) {
  if (RefuseName(name)) return nullptr;
  return Register<EventObject>(manualReset != FALSE, initialState != FALSE);
}

BOOL SetEvent(HANDLE event) {
  auto object = LookupHandleAs<EventObject>(event);
  if (!object) return FALSE;
  object->Set(true);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = LookupHandleAs<EventObject>(event);
  if (!object) return FALSE;
  object->Set(false);
  return TRUE;
}

}  // namespace win
