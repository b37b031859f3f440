/*
 * Puts the state that tests alter back to its starting point, one subsystem after another: window
 * driver, input, prompts, clock, watchdog and the scripted system hooks. It keeps nothing itself
 * and relies on each subsystem's own reset.
 */
#include "win/testing/reset.h"

#include "headless_driver.h"
#include "hook_resets.h"
#include "input_state.h"
#include "pump_limits.h"
#include "window_driver.h"
#include "window_table.h"
#include "win/testing/clock.h"
#include "win/testing/debug.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"
#include "win/testing/sleep_observer.h"

namespace win::testing {

void ResetAll() {
  // A driver is never chosen here: a test may still pick X11 before its first window.
  detail::WindowDriverBase* driver = detail::ChosenDriver();
  // The Kind test is what makes the static_cast valid; with another driver or none at all, this
  // step is skipped.
  if (driver && driver->Kind() == WindowDriver::Headless) static_cast<detail::HeadlessDriver*>(driver)->Reset();
  detail::InputState::Instance().Reset();
  detail::WindowTable::Instance().ResetBadHandles();
  headless::ResetCursors();
  headless::ResetChoosers();
  prompts::Reset();
  SetSleepObserver(nullptr);
  ResetDebugOutputSink();
  headless::UseVirtualClock(false);
  headless::SetWatchdogLimit(detail::kDefaultWatchdogMs);
  detail::ResetDnssdDriver();
  detail::ResetScriptedNetwork();
  detail::ResetReportedVersion();
  detail::ResetVolumeHooks();
  detail::ResetComputerName();
  detail::ResetPasswordHashCost();
}

}  // namespace win::testing
