#pragma once
// A script started as a person starts it from a shell: its standard output and error go
// to files of their own, it is waited for with a bound, and its process group is killed
// when the test ends, with whatever the script left running in the background.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace scripttests {

class ScriptRun {
 public:
  // Starts `path` with `arguments` in folder `workingDirectory`, the test's environment
  // changed by `environment` (a variable set to "" is removed); output goes to
  // `outputBase`.out and `outputBase`.err.
  ScriptRun(const std::string& path, const std::vector<std::string>& arguments, const std::string& workingDirectory,
            const std::map<std::string, std::string>& environment, std::string outputBase);
  ~ScriptRun();
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;

  bool Started() const { return pid_ > 0; }
  // The exit status, or none when it did not end by the deadline or died by a signal.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t pid_ = -1;    // -1 once reaped
  pid_t group_ = -1;  // kept after the script is reaped: its children may still be in it
  std::string outputBase_;
};

}  // namespace scripttests
