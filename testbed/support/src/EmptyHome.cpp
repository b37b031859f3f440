/*
 * Starts programs with an environment rebuilt from the test's own, in which the personal variables
 * give way to three folders below the test's root. The constructor makes the folders, every Run of
 * the object shares them, and Made lists what the runs have left there so far. The captured output
 * lies beside the three folders, so it does not show up in that list, and the next Run overwrites
 * it.
 */
#include "EmptyHome.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "ChildExit.h"
#include "test_support.h"

extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;

namespace {

// What a desktop session or an earlier run would hand a program: none of it for a new person.
bool LeftOut(const std::string& name) {
  // A search from position 0 can match only at the start: XDG_STATE_HOME is left out, MY_XDG_X
  // stays.
  return name == "HOME" || name == "WIN_ROOT" || name == "TMPDIR" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
         name.rfind("XDG_", 0) == 0;
}

}  // namespace

EmptyHome::EmptyHome() {
  // Shared by the whole process, so two homes in one test get different folders.
  static std::atomic<int> homes{0};
  base_ = WinRoot() + "/empty-home-" + std::to_string(homes++);
  for (const char* folder : {"/home", "/winroot", "/tmp"}) {
    // Run picks these by position: 0 is HOME, 1 WIN_ROOT, 2 TMPDIR.
    folders_.push_back(base_ + folder);
    fs::create_directories(folders_.back());
  }
}

EmptyHome::Result EmptyHome::Run(const std::string& program, const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds timeout) const {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (!equals || !LeftOut(std::string(*entry, static_cast<std::size_t>(equals - *entry))))
      variables.emplace_back(*entry);
  }
  variables.push_back("HOME=" + folders_[0]);
  variables.push_back("WIN_ROOT=" + folders_[1]);
  variables.push_back("TMPDIR=" + folders_[2]);
  // These pointers lead into the strings of `variables`, which must not change until the spawn.
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const std::string out = base_ + "/stdout.txt";
  const std::string err = base_ + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);

  Result result;
  if (pid > 0) {
    const std::optional<int> status = ExitStatusWithin(pid, timeout);
    // Still positive only when the deadline passed, as reaping sets it to -1.
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    result.status = status.value_or(-1);
  }
  result.output = ReadFile(out);
  result.errorOutput = ReadFile(err);
  return result;
}

std::vector<std::string> EmptyHome::Made() const {
  std::vector<std::string> made;
  for (const std::string& folder : folders_) {
    std::error_code error;
    // With an error code, a folder the program removed ends its walk instead of throwing.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      made.push_back(it->path().lexically_relative(WinRoot()).string());
  }
  return made;
}

}  // namespace testsupport
