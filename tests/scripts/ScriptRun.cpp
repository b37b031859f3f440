/*
 * Starts a script with posix_spawn in a process group of its own, with its output going to two
 * files instead of pipes, so that a script which writes much never blocks on an unread pipe. The
 * constructor builds the environment and arguments, spawns, and keeps the process id for Wait and
 * the group id for the destructor, which kills what is left. Out and Err read the files as they
 * are at that moment, so a complete text needs a Wait first.
 */
#include "ScriptRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "ChildExit.h"
#include "test_support.h"

extern char** environ;

namespace scripttests {

ScriptRun::ScriptRun(const std::string& path, const std::vector<std::string>& arguments,
                     const std::string& workingDirectory, const std::map<std::string, std::string>& environment,
                     std::string outputBase)
    : outputBase_(std::move(outputBase)) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    // Drops the inherited entry of a variable that `environment` names; the loop below adds its
    // new value, or nothing where that is empty, which removes the variable.
    if (equals && environment.contains(std::string(*entry, static_cast<std::size_t>(equals - *entry)))) continue;
    variables.emplace_back(*entry);
  }
  for (const auto& [name, value] : environment)
    if (!value.empty()) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers lead into the strings of `variables`, so it must not grow from here until the
  // spawn.
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const std::string out = outputBase_ + ".out";
  const std::string err = outputBase_ + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added: a relative `outputBase` is opened from the
  // test's folder, before the change to `workingDirectory`.
  posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  // A group of its own, so that whatever it started goes with it if the test ends first.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's own process id, which is why `group_` can be
  // taken from `pid_` below.
  posix_spawnattr_setpgroup(&attributes, 0);
  if (posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
  group_ = pid_;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

ScriptRun::~ScriptRun() {
  // The group outlives a script that was reaped while its background children run on;
  // a group already gone (ESRCH) is as good.
  if (group_ > 0) ::kill(-group_, SIGKILL);
  // Reaps the script so that it doesn't stay a zombie; after the kill this wait is short.
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

std::optional<int> ScriptRun::Wait(std::chrono::milliseconds timeout) {
  return testsupport::ExitStatusWithin(pid_, timeout);
}

std::string ScriptRun::Out() const { return testsupport::ReadFile(outputBase_ + ".out"); }

std::string ScriptRun::Err() const { return testsupport::ReadFile(outputBase_ + ".err"); }

}  // namespace scripttests
