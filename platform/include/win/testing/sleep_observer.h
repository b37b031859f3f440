#pragma once
// Test hook: lets a test act at the moment a thread starts to Sleep, e.g. release a
// lock that the sleeping thread is polling for.
#include <functional>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// Called on the sleeping thread as each Sleep begins, with its length, before the
// wait. One observer per process; an empty function removes it.
void SetSleepObserver(std::function<void(DWORD ms)> observer);

}  // namespace testing
}  // namespace win
