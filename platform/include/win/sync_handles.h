#pragma once
// Mutex, semaphore and event handles, waited on with WaitForSingleObject (handle.h) and
// closed with CloseHandle. Their waits are ended by other threads, so they wait in real
// time whatever the clock (clock.h).
#include "win/api.h"
#include "win/handle.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// Kinds of the handle table for these objects.
inline constexpr HandleKind kMutexHandleKind = HandleKind::Mutex;
inline constexpr HandleKind kSemaphoreHandleKind = HandleKind::Semaphore;
inline constexpr HandleKind kEventHandleKind = HandleKind::Event;

// A mutex is owned by one thread at a time; its owner may wait on it again, and each
// wait needs its ReleaseMutex. `initialOwner` makes the calling thread the owner.
//
// A named mutex is also a lock file under the machine-state root, which its handle holds
// while it is open (a process's handles close when it dies). When another holder has the
// name, the handle comes back with ERROR_ALREADY_EXISTS as the last error and owns
// nothing; a wait on it first waits for the name to be free. Otherwise the last error is 0.
// Semaphores and events are unnamed only: a name gives null with ERROR_NOT_SUPPORTED.
HANDLE CreateMutex(const void* securityAttributes, BOOL initialOwner, const char* name);
// Ends one wait of the calling thread; FALSE with ERROR_NOT_OWNER when it does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

// A wait takes one from the count and waits while it is 0.
// Null with ERROR_INVALID_PARAMETER unless 0 <= initialCount <= maximumCount and
// maximumCount > 0.
HANDLE CreateSemaphore(const void* securityAttributes, LONG initialCount, LONG maximumCount, const char* name);
// Adds `releaseCount` (> 0, else ERROR_INVALID_PARAMETER); FALSE with ERROR_TOO_MANY_POSTS
// and the count unchanged when it would pass the maximum. `previousCount` may be null.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// A manual-reset event, once set, ends every wait until ResetEvent; an auto-reset event
// ends one wait and is reset by it.
HANDLE CreateEvent(const void* securityAttributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

}  // namespace win
