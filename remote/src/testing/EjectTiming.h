#pragma once
// For tests: the wait between two attempts to lock the disc before ejecting it, so that
// a test of a disc that stays in use need not wait out the whole lock time.
#include "win/types.h"

namespace pelremote::optical_testing {

inline constexpr win::DWORD kDefaultLockRetryMs = 500;
// Applies to every handler of the process until set again.
void SetLockRetryInterval(win::DWORD ms);

}  // namespace pelremote::optical_testing
