/*
 * Starts simulated units for patch tests, hands out addresses, and captures what an action writes
 * to stderr.
 */
#include "PatchTestUnit.h"

#include <gtest/gtest.h>

#include "DebugMessage.h"
#include "sim/UnitAddress.h"
#include "testing/AllocateUnitAddress.h"

std::unique_ptr<simunit::SimUnit> StartPatchUnit(simunit::PatchServiceConfig patches) {
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  config.patches = std::move(patches);
  auto unit = std::make_unique<simunit::SimUnit>(std::move(config));
  std::string why;
  if (!unit->Start(&why)) {
    ADD_FAILURE() << "the simulated unit did not start: " << why;
    return nullptr;
  }
  return unit;
}

// Allocates an address and starts nothing on it; text that does not parse gives 0.
std::uint32_t SilentAddress() { return simunit::ParseIPv4(simunit::AllocateUnitAddress()).value_or(0); }

std::string LogOf(const std::function<void()>& action) {
  // Lines of earlier steps go out first, uncaptured.
  DebugMessageFlush();
  testing::internal::CaptureStderr();
  action();
  // Flushed before the capture ends, so pending lines of the action land in the result.
  DebugMessageFlush();
  return testing::internal::GetCapturedStderr();
}
