#include "BusyMachine.h"

#include "test_support.h"

namespace testsupport {

BusyMachine::BusyMachine() {
  // The cores this process may use: a loop for every core of the machine would load a smaller
  // CPU set several times over.
  const unsigned cores = UsableCores();
  for (unsigned i = 0; i < cores; ++i)
    loops_.emplace_back([this] {
      // Work the optimiser cannot drop, and no system call: the scheduler alone takes turns.
      volatile unsigned long sink = 0;
      while (!stop_.load(std::memory_order_relaxed)) sink = sink * 6364136223846793005ul + 1;
    });
}

BusyMachine::~BusyMachine() {
  stop_.store(true, std::memory_order_relaxed);
  for (std::thread& loop : loops_) loop.join();
}

}  // namespace testsupport
