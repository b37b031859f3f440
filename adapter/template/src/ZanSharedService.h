#pragma once
// The shared-services object of the process, loaded from beside this template copy's real
// file (where a link to the copy leads), and only when no other user could have put or
// changed it there (win/program_trust.h).
#include "ZanShared/ZanSharedInterface.h"

// Null when the library cannot be loaded (tried again next time), lacks its export or is
// not trusted (said on standard error).
ZanShared::IZanSharedDLL* GetZanSharedService();

// The same for callers that ask again and again (every idle tick, main thread): a library
// file is tried once when it appears or changes, not at every call, so a file that cannot be
// used costs a look at its folder and is reported once.
ZanShared::IZanSharedDLL* RetryZanSharedService();
