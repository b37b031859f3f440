#pragma once
// For tests: lets a test wait until the exchange thread has run what was posted, and
// see whether an exchange is still in progress.
#include <chrono>
#include <cstddef>

class ExchangeWorkerProbe {
 public:
  // True once nothing is queued or running; false when the time-out passed first.
  static bool WaitSettled(std::chrono::milliseconds timeout);
  // Exchanges queued or running.
  static std::size_t InProgress();
};
