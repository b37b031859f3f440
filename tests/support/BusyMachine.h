#pragma once
// A machine made busy as a person's is (a build, a browser, other tracks): one thread per
// core it may run on loops at the test's own priority for as long as the object lives.
#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

class BusyMachine {
 public:
  BusyMachine();
  BusyMachine(const BusyMachine&) = delete;
  BusyMachine& operator=(const BusyMachine&) = delete;
  ~BusyMachine();

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> loops_;
};

}  // namespace testsupport
