#pragma once
// Waiting for a child process a test started, with a bound.
#include <sys/types.h>

#include <chrono>
#include <optional>

namespace testsupport {

// Waits up to `timeout` for the child process `pid` to end and reaps it, setting `pid` to
// -1 then: its exit status, or none when it is still running at the deadline (`pid` kept)
// or died by a signal.
std::optional<int> ExitStatusWithin(pid_t& pid, std::chrono::milliseconds timeout);

}  // namespace testsupport
