#pragma once
// A launched child program, started as the leader of its own process group with the
// desktop's environment (win/desktop_environment.h): a program the person uses. The
// object deletes itself when the child ends; the launcher's pointer to it is cleared
// at that moment, so a later Cancel kills nothing.
#include <wx/process.h>

#include <functional>
#include <string>
#include <vector>

namespace pelremote {

class CleanupProcess : public wxProcess {
 public:
  // What runs when the child ends, with its exit status (-1 when a signal ended it).
  using EndCall = std::function<void(int status)>;
  // Starts argv (no shell) asynchronously; false when it cannot start. `*reference`
  // holds the process while it runs and is cleared, and `onEnd` run, when it ends,
  // which can be before this returns when the child exits at once.
  static bool Launch(const std::vector<std::string>& argv, CleanupProcess** reference, EndCall onEnd = {});
  // True when nothing had to be killed or the whole group was killed.
  static bool Kill(CleanupProcess* process);

  long Id() const { return id_; }
  // The pointer to clear when the child ends, and what else to do then.
  void Watch(CleanupProcess** reference, EndCall onEnd = {});
  void OnTerminate(int pid, int status) override;

 private:
  CleanupProcess() : wxProcess(nullptr, -1) {}
  void Finish();

  long id_ = 0;
  bool launching_ = false;
  bool endedWhileLaunching_ = false;
  CleanupProcess** reference_ = nullptr;
  EndCall onEnd_;
  int status_ = -1;
};

}  // namespace pelremote
