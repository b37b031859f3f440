#pragma once
// The thread that forks every child and reaps children whose handles were closed early.
// Forking from one long-lived thread matters: a child's parent-death signal fires when
// the thread that forked it ends, so a child started from a short-lived worker thread
// would otherwise die with that thread.
#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace win::detail {

class ChildService {
 public:
  // The service of this process (a process forked without exec gets its own).
  static ChildService& Instance();

  // Runs `job` on the service thread and waits for it. Returns 0, or an errno when the
  // service thread cannot be started.
  int Run(const std::function<void()>& job);

  // Takes over a child whose handle was closed while it still ran, and its pidfd (or -1).
  void Adopt(pid_t pid, int pidfd);

 private:
  struct Job {
    const std::function<void()>* work;
    bool done = false;
  };
  struct Orphan {
    pid_t pid;
    int pidfd;
  };

  ChildService() = default;
  int StartLocked();
  void Wake();
  void Loop();
  void ReapOrphans();

  std::mutex mutex_;
  std::condition_variable finished_;
  bool started_ = false;
  int wakeFd_ = -1;
  std::deque<Job*> jobs_;
  std::vector<Orphan> adopted_;  // handed over, not yet seen by the loop
  std::vector<Orphan> orphans_;  // service thread only
};

}  // namespace win::detail
