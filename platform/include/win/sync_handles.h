#pragma once
// Mutex and semaphore handles. The system creates and closes them but never waits on
// them, so they carry their state and no waiting yet.
#include "win/api.h"
#include "win/handle.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// Kinds of the handle table for these objects.
inline constexpr HandleKind kMutexHandleKind = HandleKind::Mutex;
inline constexpr HandleKind kSemaphoreHandleKind = HandleKind::Semaphore;

// A named mutex is a lock file under the machine-state root, held while the handle is
// open (a process's handles close when it dies). When another holder has the name, the
// handle comes back with ERROR_ALREADY_EXISTS as the last error; otherwise the last error
// is 0. Semaphores are unnamed only: a name gives null with ERROR_NOT_SUPPORTED.
HANDLE CreateMutex(const void* securityAttributes, BOOL initialOwner, const char* name);
// Null with ERROR_INVALID_PARAMETER unless 0 <= initialCount <= maximumCount and
// maximumCount > 0.
HANDLE CreateSemaphore(const void* securityAttributes, LONG initialCount, LONG maximumCount, const char* name);

}  // namespace win
