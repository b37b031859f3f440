// The exports a block calls take no thread-local storage: a host that loads the
// library at run time has its C++ runtime's thread-local blocks made per thread on
// first use, and glibc allocates there, or grows a thread's table of them when another
// thread has loaded more modules with thread-local storage. Each case runs a C host
// (client_tls_probe) that loads the library with dlopen, as a plug-in host does, and
// counts the heap calls of the audio thread's blocks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/PatchTestUnit.h"
#include "test_support.h"

namespace {

struct ProbeRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

ProbeRun RunTlsProbe(std::vector<std::string> args) {
  ProbeRun run;
  const std::string program = testsupport::BinDir() + "/client_tls_probe";
  const std::string outPath = testsupport::WinRoot() + "/tls_probe.out";
  const std::string errPath = testsupport::WinRoot() + "/tls_probe.err";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return run;
  }
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // A safety net only: the probe runs a few dozen blocks.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "client_tls_probe did not finish";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = testsupport::ReadFile(outPath);
  run.err = testsupport::ReadFile(errPath);
  return run;
}

std::string DottedAddress(std::uint32_t address) {
  in_addr value{htonl(address)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &value, text, sizeof text);
  return text;
}

struct ProbeCase {
  const char* name;
  std::vector<std::string> scenario;
};

class AudioThreadTls : public testing::TestWithParam<ProbeCase> {};

TEST_P(AudioThreadTls, BlocksMakeNoHeapCalls) {
  const ProbeCase& c = GetParam();
  std::vector<std::string> args{testsupport::BinDir() + "/libQuorvinClientLib.so.1", DottedAddress(SilentAddress())};
  for (const std::string& word : c.scenario) {
    // Placeholders for what only the running case knows.
    if (word == "{module}") {
      args.push_back(testsupport::BinDir() + "/libtls_module.so");
    } else if (word == "{folder}") {
      args.push_back(testsupport::WinRoot());
    } else {
      args.push_back(word);
    }
  }
  const ProbeRun run = RunTlsProbe(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "heap calls: 0\n") << run.err;
}

// Forty modules: more than the slots glibc keeps spare in a thread's table.
INSTANTIATE_TEST_SUITE_P(Table, AudioThreadTls,
                         testing::Values(ProbeCase{"ANewThreadsFirstBlock", {"first-block"}},
                                         ProbeCase{"WhileAnotherThreadLoadsModules",
                                                   {"while-loading", "{module}", "{folder}", "40"}}),
                         [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

}  // namespace
