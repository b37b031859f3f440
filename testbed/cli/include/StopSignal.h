#pragma once
// Ctrl-C (SIGINT) or SIGTERM asks a testbed program to stop: it finishes the block in
// hand, writes its summary and what it made so far, and ends with the shell's status for
// the signal (128 + its number: 130 for SIGINT, 143 for SIGTERM), so that a caller can
// tell an interrupted run from one that ended on its own.
#include <atomic>

namespace testbedcli {

class StopSignal {
 public:
  // Takes SIGINT and SIGTERM for the whole process from now on.
  static void install();
  // The signal that asked to stop, or 0.
  static int received() { return signal_.load(std::memory_order_relaxed); }
  static const std::atomic<int>& flag() { return signal_; }
  static int status(int signal) { return 128 + signal; }
  static const char* name(int signal);

 private:
  static void take(int signal);
  static std::atomic<int> signal_;
};

}  // namespace testbedcli
