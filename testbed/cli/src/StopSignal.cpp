#include "StopSignal.h"

#include <signal.h>

namespace testbedcli {

std::atomic<int> StopSignal::signal_{0};

// A lock-free atomic store is all a handler may do.
void StopSignal::take(int signal) { signal_.store(signal, std::memory_order_relaxed); }

void StopSignal::install() {
  struct sigaction action {};
  action.sa_handler = &StopSignal::take;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

const char* StopSignal::name(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

}  // namespace testbedcli
