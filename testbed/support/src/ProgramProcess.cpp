/*
 * Runs one child and keeps its state in the process id alone. A positive id means a child not yet
 * reaped; a failed spawn or the reaping in Wait or WaitForOutput makes it -1, after which Signal
 * and the destructor do nothing. Output comes from the file, so it can still be read after the
 * child has ended.
 */
#include "ProgramProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildExit.h"
#include "test_support.h"

extern char** environ;

namespace testsupport {

ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                               std::string outputPath)
    : outputPath_(std::move(outputPath)) {
  const std::string path = testsupport::BinDir() + "/" + program;
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must come after the open, as the actions run in order; sharing one open file keeps the two
  // streams from overwriting each other.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

void ProgramProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

std::optional<int> ProgramProcess::Wait(std::chrono::milliseconds timeout) {
  return testsupport::ExitStatusWithin(pid_, timeout);
}

std::string ProgramProcess::Output() const { return testsupport::ReadFile(outputPath_); }

bool ProgramProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  // The poll also stops when the child ends, so the output is searched once more: the text may
  // have come between the last read and the exit.
  return testsupport::WaitUntil(
             [&] {
               if (Output().find(text) != std::string::npos) return true;
               int status = 0;
               // Ended without saying it: no use waiting on.
               if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
               return pid_ <= 0;
             },
             timeout, std::chrono::milliseconds(10)) &&
         Output().find(text) != std::string::npos;
}

}  // namespace testsupport
