#pragma once
// A testbed program started as a person starts it, in the background: its standard
// output and error go to one file, it is waited for with a bound, and it is killed and
// reaped if the test ends first.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ProgramProcess {
 public:
  // Starts bin/<program> with `arguments`; its output goes to `outputPath`.
  ProgramProcess(const std::string& program, const std::vector<std::string>& arguments, std::string outputPath);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  void Signal(int signal);
  // The exit status, or none when it did not end by the deadline or died by a signal.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // What it wrote so far.
  std::string Output() const;
  // Waits until its output holds `text`; false at the deadline or when it ended first.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  std::string outputPath_;
};

}  // namespace testsupport
