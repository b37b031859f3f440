#pragma once
// Switches of the plug-in module, read from the environment as instances are built and
// shared by every instance of the module. A switch once on stays on.
#include <atomic>

struct ProcessSwitches {
  std::atomic<bool> processLock{true};
  std::atomic<bool> traceDropouts{false};
  std::atomic<bool> traceTimeInfo{false};
  std::atomic<bool> traceTiming{false};
  std::atomic<bool> traceMidi{false};
  std::atomic<bool> traceLevels{false};
};

ProcessSwitches& Switches();
