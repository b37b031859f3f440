#pragma once
// Kernel-object handles. A HANDLE points at a HandleObject that is registered in one
// process-wide table; calls look the value up there first, so a stale, closed or
// foreign value is refused with ERROR_INVALID_HANDLE instead of being followed.
#include <memory>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// One entry per kind of kernel object; new kinds are added here.
enum class HandleKind { Process, Mutex, Semaphore, Event, Volume };

// Base of every object a HANDLE can stand for. CloseHandle takes the object out of the
// table; its destructor is the close, and runs once the last call still using it returns.
class HandleObject {
 public:
  explicit HandleObject(HandleKind kind) : kind_(kind) {}
  virtual ~HandleObject() = default;
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  HandleKind Kind() const { return kind_; }

  // Waits until the object is signalled: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
  // Kinds that cannot be waited on fail.
  virtual DWORD Wait(DWORD milliseconds);

 private:
  HandleKind kind_;
};

// Makes `object` reachable through the returned handle until CloseHandle.
HANDLE RegisterHandle(std::shared_ptr<HandleObject> object);

// The live object behind `handle` when it is of `kind`; null with ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<HandleObject> LookupHandle(HANDLE handle, HandleKind kind);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::static_pointer_cast<T>(LookupHandle(handle, T::kKind));
}

BOOL CloseHandle(HANDLE handle);

// Waits with a real-time deadline under either clock (clock.h): only another thread or
// process can signal the object. INFINITE waits without one.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

}  // namespace win
