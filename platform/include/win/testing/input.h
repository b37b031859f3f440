#pragma once
// Test hook: a test that holds a real press on a display (XTest) lets go once the code
// under test has seen the button down, however long that takes on a busy machine.
#include "win/api.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// How often GetAsyncKeyState has answered "down" for a mouse button since the process
// started; any thread may read it.
long ButtonDownReads();

}  // namespace testing
}  // namespace win
