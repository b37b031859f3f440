/*
 * Forks a program into its own process group and follows it to its end. Start prepares the
 * argument and environment arrays before the fork, because the child must not allocate. Running
 * and Stop both reap the program and set the ids to -1, so repeating them is harmless. Call Stop
 * before starting another program, since Start overwrites the ids.
 */
#include "ArdourProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ardourtest {

bool ArdourProcess::Start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                          const std::string& output, const std::string& folder) {
  std::vector<std::string> argvText = args, envText = environment;
  std::vector<char*> argv, envp;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come.
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || chdir(folder.c_str()) != 0)
      _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) return false;
  // Set here too, so that the group exists whichever process runs first.
  setpgid(pid, pid);
  pid_ = group_ = pid;
  return true;
}

bool ArdourProcess::Running() {
  if (pid_ <= 0) return false;
  if (waitpid(pid_, &status_, WNOHANG) != pid_) return true;
  pid_ = -1;
  killpg(group_, SIGKILL);
  group_ = -1;
  return false;
}

void ArdourProcess::Signal(int signal) {
  // An id of -1 would make kill signal every process it may reach.
  if (pid_ > 0) kill(pid_, signal);
}

void ArdourProcess::Stop() {
  if (group_ > 0) killpg(group_, SIGKILL);
  if (pid_ > 0) waitpid(pid_, &status_, 0);
  pid_ = -1;
  group_ = -1;
}

}  // namespace ardourtest
