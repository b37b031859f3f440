#include "ArdourScanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "test_support.h"

namespace ardourtest {

// Ardour installs its scanner in a folder named after its major version.
std::string FindScanner() {
  DIR* lib = opendir("/usr/lib");
  if (!lib) return {};
  std::string found;
  while (const dirent* entry = readdir(lib)) {
    const std::string name = entry->d_name;
    if (name.rfind("ardour", 0) != 0) continue;
    const std::string path = "/usr/lib/" + name + "/ardour-vst-scanner";
    if (access(path.c_str(), X_OK) == 0) found = path;
  }
  closedir(lib);
  return found;
}

// Runs the scanner on one module with its own home and cache folders. A scanner that
// preloads the sanitizers deadlocks in its own exit handlers (a glibc locale lock; it
// does so with any plug-in), so once it has printed the listing it is ended.
Scan RunScanner(const std::string& scanner, const std::string& module, const std::string& home) {
  Scan scan;
  std::vector<std::string> variables = testsupport::EnvironmentWithout(
      {"HOME=", "XDG_CACHE_HOME=", "XDG_CONFIG_HOME=", "LD_LIBRARY_PATH=", "LD_PRELOAD=", "ASAN_OPTIONS=", "DISPLAY="});
  const std::string runtimes = testsupport::SanitizerRuntimes();
  variables.push_back("HOME=" + home);
  variables.push_back("XDG_CACHE_HOME=" + home + "/cache");
  variables.push_back("XDG_CONFIG_HOME=" + home + "/config");
  // As Ardour's own launcher sets it, for the scanner's libraries.
  variables.push_back("LD_LIBRARY_PATH=" + scanner.substr(0, scanner.rfind('/')));
  if (!runtimes.empty()) {
    variables.push_back("LD_PRELOAD=" + runtimes);
    variables.push_back("ASAN_OPTIONS=detect_leaks=0");
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string force = "-f", verbose = "-v", path = module, program = scanner;
  char* argv[] = {program.data(), force.data(), verbose.data(), path.data(), nullptr};

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return scan;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, scanner.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return scan;
  }

  // Reads until the scanner closes its output, or has listed the module when it will
  // not exit; a minute is only a safety net.
  pollfd readable{pipeEnds[0], POLLIN, 0};
  for (;;) {
    if (!runtimes.empty() && scan.output.find(kListingEnd) != std::string::npos) break;
    if (poll(&readable, 1, 60000) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n <= 0) {
      scan.exited = true;
      break;
    }
    scan.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeEnds[0]);
  if (!scan.exited) kill(pid, SIGKILL);
  waitpid(pid, &scan.status, 0);
  return scan;
}

}  // namespace ardourtest
