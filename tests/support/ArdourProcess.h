#pragma once
// An Ardour program run by a test: in a process group of its own, its standard output
// and error appended to a file, ended with its whole group (the program's own helpers
// included) and reaped; it ends with the test process too.
#include <sys/types.h>

#include <string>
#include <vector>

namespace ardourtest {

class ArdourProcess {
 public:
  ArdourProcess() = default;
  ArdourProcess(const ArdourProcess&) = delete;
  ArdourProcess& operator=(const ArdourProcess&) = delete;
  ~ArdourProcess() { Stop(); }

  // Runs args[0] (a path) with exactly `environment`, in `folder`.
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
             const std::string& output, const std::string& folder);
  // False once the program has ended; whatever it left in its group is ended with it.
  bool Running();
  // Sends `signal` to the program alone (a server that cleans up after itself on SIGTERM).
  void Signal(int signal);
  // The program's process id; -1 once it has ended.
  pid_t Pid() const { return pid_; }
  // How the program ended (a waitpid status), once Running() has seen it end.
  int WaitStatus() const { return status_; }
  void Stop();

 private:
  pid_t pid_ = -1;
  pid_t group_ = -1;
  int status_ = 0;
};

}  // namespace ardourtest
