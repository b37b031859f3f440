#pragma once
// Named mutexes: one lock file per name under the machine-state root, held with flock,
// so a name is "taken" exactly while some live process (or handle) holds it.
#include "win/types.h"

namespace win::detail {

// A handle to the named mutex. The last error is ERROR_ALREADY_EXISTS when another
// holder has the name (the handle is then valid but owns nothing), 0 otherwise.
// Null with the last error set when the lock file cannot be made.
HANDLE CreateNamedMutex(BOOL initialOwner, const char* name);

}  // namespace win::detail
