#pragma once
// Puts every test hook of the layer back as a process starts it, so that test cases
// run one after another in a process do not see each other's scripts and settings.
#include "win/api.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// Clears the headless driver's input script, menu chooser and history, the pointer,
// keys and cursor state, scripted prompt and chooser answers and their records, the
// sleep observer and the debugger channel; the clock mode, the watchdog limit, the
// DNS-SD driver, the reported system version, the drive list's failure switch, the
// computer name and the password hash cost return to their start-up values.
void ResetAll();

}  // namespace testing
}  // namespace win
