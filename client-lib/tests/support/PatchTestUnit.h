#pragma once
// Helpers for the patch tests: a simulated unit on an address of the test's own, and
// the debug-log lines an action writes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sim/SimUnit.h"

// Started on a fresh address; null, with a test failure, when it cannot start.
std::unique_ptr<simunit::SimUnit> StartPatchUnit(simunit::PatchServiceConfig patches = {});

// A loopback address on which no unit listens.
std::uint32_t SilentAddress();

// The debug-log lines written while action runs.
std::string LogOf(const std::function<void()>& action);
