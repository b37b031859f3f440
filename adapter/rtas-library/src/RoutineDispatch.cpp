#include "RoutineDispatch.h"

#include <new>

#include "CDAEError.h"

namespace {
// The library's lock owner: nothing sets it on this platform.
std::uintptr_t g_libraryLockOwner = 0;
}  // namespace

std::int32_t CallGroupFuncGuarded(SGenFuncRetLong& functor) noexcept {
  try {
    return functor.Invoke();
  } catch (const std::bad_alloc&) {
    return host_error::kOutOfMemory;
  } catch (const CDAEError& error) {
    return error.GetCode();
  } catch (...) {
    return host_error::kGeneric;
  }
}

std::int32_t RunGroupFunc(SGenFuncRetLong& functor, bool lock, bool notify) noexcept {
  CProcessGroupInterface* group = GetProcessGroup();
  // A routine may arrive before the group exists or after it is gone.
  if (!group) return host_error::kGroupNotCreated;
  const bool bracket = notify && GetInterfaceVersion() != 0;
  if (bracket) group->EnterHostCall();
  std::int32_t result;
  if (lock) {
    LibraryLockGuard guard(g_libraryLockOwner, true);
    result = CallGroupFuncGuarded(functor);
  } else {
    result = CallGroupFuncGuarded(functor);
  }
  if (bracket) group->LeaveHostCall();
  return result;
}
