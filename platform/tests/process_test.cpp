/*
 * Starts real helper programs through SpawnProcess and ShellExecuteEx and checks how they run, end
 * and report errors. A typical test makes a folder, starts a helper with that folder as its
 * working directory, waits on the handle, reads the exit code and then the file the helper left
 * there. Output is read after the wait, because before that it may be incomplete. Handles belong
 * to the test and are closed once the code has been read. The search path, the working folder and
 * the subreaper setting belong to the whole test process, so a change made in one place is seen by
 * later calls.
 */
#include "win/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "win/error.h"
#include "win/registry.h"

using namespace win;
using Clock = std::chrono::steady_clock;

namespace {

// Bounds the waits, so that a helper that hangs fails its test instead of stalling the run.
constexpr DWORD kChildDeadlineMs = 20000;

std::string Helper(const std::string& name) { return testsupport::BinDir() + "/" + name; }

// A folder that already exists is kept with its contents, so a test that uses the same output file
// twice removes it in between.
std::string FreshFolder(const std::string& name) {
  std::string path = testsupport::WinRoot() + "/" + name;
  std::filesystem::create_directories(path);
  return path;
}

DWORD ExitCodeOf(HANDLE process) {
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  return code;
}

DWORD RunToEnd(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options = {}) {
  HANDLE process = SpawnProcess(path, args, options);
  EXPECT_NE(process, nullptr) << path << ": error " << GetLastError();
  // STILL_ACTIVE is 259, which no exit status or signal can produce here, so a failed start cannot
  // pass for an expected code.
  if (!process) return STILL_ACTIVE;
  EXPECT_EQ(WaitForSingleObject(process, kChildDeadlineMs), WAIT_OBJECT_0);
  DWORD code = ExitCodeOf(process);
  EXPECT_TRUE(CloseHandle(process));
  return code;
}

// Polls `done` until it holds or the deadline passes.
template <class Pred>
bool WaitUntil(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(kChildDeadlineMs)) {
  auto deadline = Clock::now() + limit;
  while (!done()) {
    // The condition is tested before the clock, so it is tried at least once even with a limit of
    // zero.
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// "R", "S", "Z", ...; empty once the process is gone.
std::string ProcessState(DWORD pid) {
  std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself contain spaces or brackets, so the last
  // ')' is the one to look for. In "12 (a) b) S 1" the state is two characters after it.
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return {};
  return stat.substr(close + 2, 1);
}

// Splits each line at its first '=', so a value may contain more of them. Lines without one are
// skipped, a repeated key keeps its last value, and the final line needs no newline.
std::map<std::string, std::string> ReadReport(const std::string& path) {
  std::map<std::string, std::string> fields;
  std::string text = testsupport::ReadFile(path);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

// Every part must end in a zero byte, which keeps empty arguments: the bytes a, 0, 0, b, 0 give
// "a", "" and "b". Anything after the last zero is dropped.
std::vector<std::string> SplitNulTerminated(const std::string& bytes) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) break;
    parts.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

// A Linux exit status is a single byte, read here as signed so that small negative codes survive.
// -100 & 255 is 156, which reads back as -100; 127 is the largest positive code and 128 becomes
// -128.
TEST(Process, ExitCodesReadAsSignedBytes) {
  struct Case {
    int status;
    DWORD expected;
  } const cases[] = {
      {0, 0},
      {16, 16},
      {127, 127},
      {128, static_cast<DWORD>(-128)},
      {255, static_cast<DWORD>(-1)},
      {-100 & 255, static_cast<DWORD>(-100)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunToEnd(Helper("child_exit"), {std::to_string(c.status)}), c.expected) << c.status;
  }
}

TEST(Process, ArgumentsArriveExactlyWithoutAShell) {
  const std::string folder = FreshFolder("argv");
  // Each entry would be changed, split or acted on if a shell saw it. The ones that touch or
  // redirect would leave files named x, y or z in the child's folder, which is checked below.
  const std::vector<std::string> args = {
      "two words",   "quote\"inside", "",  "ünïcödé ✓", "$(touch x)", "`touch y`", "*",
      "back\\slash", "'single'",      ";", "a|b",       "> z",        "%PATH%",    "  padded  ",
  };
  SpawnOptions options;
  options.workingDirectory = folder;
  EXPECT_EQ(RunToEnd(Helper("child_argv"), args, options), 0u);
  EXPECT_EQ(SplitNulTerminated(testsupport::ReadFile(folder + "/argv.out")), args);
  for (const char* name : {"x", "y", "z"}) {
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name << " was made by a shell";
  }
}

TEST(Process, HiddenChildHasNullStreamsAndNoOtherDescriptors) {
  const std::string folder = FreshFolder("hidden");
  // A socket and a descriptor without close-on-exec that must not reach the child.
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);

  // Our own stdout and stderr go to a file for the run, to see that the child writes nothing there.
  std::string capture = folder + "/captured";
  FILE* captured = std::fopen(capture.c_str(), "w");
  ASSERT_NE(captured, nullptr);
  // Text still buffered from earlier would otherwise be written into the capture file and look
  // like the child's output.
  std::fflush(stdout);
  std::fflush(stderr);
  // Copies of the real streams, needed to restore them. No assertion is made until then: its
  // message would go into the file, and an early return would leave the test program redirected.
  int savedOut = dup(1);
  int savedErr = dup(2);
  dup2(fileno(captured), 1);
  dup2(fileno(captured), 2);
  SpawnOptions options;
  options.hidden = true;
  options.workingDirectory = folder;
  HANDLE process = SpawnProcess(Helper("child_report"), {}, options);
  // A failed start gives WAIT_FAILED instead of returning, so the streams are restored in either
  // case.
  DWORD waited = process ? WaitForSingleObject(process, kChildDeadlineMs) : WAIT_FAILED;
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  std::fclose(captured);
  // The sockets are kept open until now so that they are there to be inherited when the child
  // starts.
  close(sockets[0]);
  close(sockets[1]);

  ASSERT_NE(process, nullptr);
  EXPECT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(process), 0u);
  auto report = ReadReport(folder + "/report.out");
  EXPECT_EQ(report["pid"], std::to_string(GetProcessId(process)));
  EXPECT_EQ(report["pgid"], report["pid"]) << "the child leads its own process group";
  EXPECT_EQ(report["core"], "0/0");
  // The folder may be reached through a symbolic link, while a process's working folder reads back
  // with links resolved, so the expected path is resolved too.
  EXPECT_EQ(report["cwd"], std::filesystem::canonical(folder).string());
  EXPECT_EQ(report["fd0"], "/dev/null");
  EXPECT_EQ(report["fd1"], "/dev/null");
  EXPECT_EQ(report["fd2"], "/dev/null");
  for (const auto& [key, value] : report) {
    // Any further "fd" key is a descriptor that slipped through to the child, such as one of the
    // sockets or the capture file.
    if (key.starts_with("fd") && key != "fd0" && key != "fd1" && key != "fd2") {
      ADD_FAILURE() << "inherited " << key << " -> " << value;
    }
  }
  EXPECT_EQ(testsupport::ReadFile(capture), "");
  CloseHandle(process);
}

TEST(Process, VisibleChildSharesOurStreams) {
  const std::string folder = FreshFolder("visible");
  SpawnOptions options;
  options.workingDirectory = folder;
  EXPECT_EQ(RunToEnd(Helper("child_report"), {}, options), 0u);
  auto report = ReadReport(folder + "/report.out");
  // Compares where descriptors 0 to 2 point in the child with where they point here, so the test
  // works whatever the streams are connected to.
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code ec;
    auto ours = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec) continue;  // a closed stream of ours stays closed in the child
    EXPECT_EQ(report["fd" + std::to_string(fd)], ours.string()) << fd;
  }
}

TEST(Process, WaitTimesOutThenTerminateRecordsTheCode) {
  HANDLE process = SpawnProcess(Helper("child_sleep"), {"60000"});
  ASSERT_NE(process, nullptr);
  auto start = Clock::now();
  // The child sleeps for a minute, so this wait must run out. The upper bound of 10 seconds is
  // loose, to allow for a busy machine.
  EXPECT_EQ(WaitForSingleObject(process, 200), WAIT_TIMEOUT);
  auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
  EXPECT_EQ(ExitCodeOf(process), STILL_ACTIVE);

  // The wait of 0 on the next line succeeds only if the process has already ended when
  // TerminateProcess returns. The code must be the one passed in, not the -137 that a kill by
  // SIGKILL would otherwise read as.
  EXPECT_TRUE(TerminateProcess(process, static_cast<UINT>(-100)));
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(process), static_cast<DWORD>(-100));
  // Ended processes cannot be terminated again, and keep their code.
  EXPECT_FALSE(TerminateProcess(process, 7));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ExitCodeOf(process), static_cast<DWORD>(-100));
  EXPECT_TRUE(CloseHandle(process));
}

TEST(Process, TerminateFailsForAChildThatEndedByItself) {
  HANDLE process = SpawnProcess(Helper("child_exit"), {"16"});
  ASSERT_NE(process, nullptr);
  DWORD pid = GetProcessId(process);
  // Let it end without reaping it through the handle.
  ASSERT_TRUE(WaitUntil([&] { return ProcessState(pid) == "Z"; }));
  // The child has ended but is not yet reaped. Its process id still exists and a signal to it
  // would succeed, so the call has to notice the end itself, refuse, and keep the real code 16
  // instead of -100.
  EXPECT_FALSE(TerminateProcess(process, static_cast<UINT>(-100)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ExitCodeOf(process), 16u);
  CloseHandle(process);
}

// Follows a child and a grandchild, as killing the child alone would leave the grandchild running.
TEST(Process, TerminateKillsTheWholeGroup) {
  // Orphaned grandchildren come to us, so that we can see how they died.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::string folder = FreshFolder("family");
  SpawnOptions options;
  options.workingDirectory = folder;
  HANDLE process = SpawnProcess(Helper("child_family"), {"60000"}, options);
  ASSERT_NE(process, nullptr);
  std::string pidFile = folder + "/family.out";
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(pidFile); }));
  // The helper writes the grandchild's process id to the file, which is why the test waits for the
  // file before terminating anything.
  pid_t grandchild = std::stoi(testsupport::ReadFile(pidFile));

  EXPECT_TRUE(TerminateProcess(process, static_cast<UINT>(-100)));
  EXPECT_EQ(ExitCodeOf(process), static_cast<DWORD>(-100));
  int status = 0;
  // The grandchild becomes ours only once its parent is gone. Until then waitpid fails, so it is
  // polled without blocking.
  ASSERT_TRUE(WaitUntil([&] { return waitpid(grandchild, &status, WNOHANG) == grandchild; }));
  EXPECT_TRUE(WIFSIGNALED(status));
  // The grandchild was asked to sleep for a minute, so ending by SIGKILL shows that the signal
  // reached the whole group.
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  CloseHandle(process);
}

TEST(Process, ExecFailuresAreReportedHonestly) {
  const std::string folder = FreshFolder("exec");
  std::string plain = folder + "/plain";
  testsupport::WriteFile(plain, "#!/bin/sh\nexit 0\n");
  // Readable but without an execute bit, so the refusal comes from the mode and not from the
  // contents.
  chmod(plain.c_str(), 0644);
  std::string garbage = folder + "/garbage";
  testsupport::WriteFile(garbage, "neither a program nor a script\n");
  // Executable, but with no format the system knows, so starting it gets as far as reading the
  // contents.
  chmod(garbage.c_str(), 0755);
  std::string badInterpreter = folder + "/bad-interpreter";
  testsupport::WriteFile(badInterpreter, "#!/no/such/interpreter\n");
  // The script itself exists; the system reports the absent interpreter as a file that was not
  // found, and the table expects that same error.
  chmod(badInterpreter.c_str(), 0755);

  struct Case {
    std::string path;
    std::string directory;
    DWORD error;
  } const cases[] = {
      {folder + "/missing", "", ERROR_FILE_NOT_FOUND},
      {"", "", ERROR_FILE_NOT_FOUND},
      {plain, "", ERROR_ACCESS_DENIED},
      {folder, "", ERROR_ACCESS_DENIED},
      {garbage, "", ERROR_BAD_FORMAT},
      {badInterpreter, "", ERROR_FILE_NOT_FOUND},
      {Helper("child_exit"), folder + "/no-such-folder", ERROR_DIRECTORY},
      {Helper("child_exit"), plain, ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    SpawnOptions options;
    options.workingDirectory = c.directory;
    // Cleared for each row, so that the code left by the row before cannot pass as this one's.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(SpawnProcess(c.path, {}, options), nullptr) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path << " in '" << c.directory << "'";
  }
  // The explicit length 3 keeps the zero inside the string. Program arguments end at the first
  // zero, so this one would arrive as just "a"; it is refused instead of being cut.
  EXPECT_EQ(SpawnProcess(Helper("child_exit"), {std::string("a\0b", 3)}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Process, RelativePathIsTakenFromTheCallersFolder) {
  // The helper exists in this folder and not in the child's. Both forms of the path fail if they
  // are resolved after the child has changed folders.
  ASSERT_EQ(chdir(testsupport::BinDir().c_str()), 0);
  SpawnOptions options;
  options.workingDirectory = FreshFolder("elsewhere");
  EXPECT_EQ(RunToEnd("./child_exit", {"3"}, options), 3u);
  EXPECT_EQ(RunToEnd("child_exit", {"4"}, options), 4u);
}

TEST(Process, DeathBySignalReadsNegativeWithoutCoreFile) {
  const std::string folder = FreshFolder("crash");
  SpawnOptions options;
  options.workingDirectory = folder;
  DWORD crashed = RunToEnd(Helper("child_crash"), {}, options);
  // A death by signal reads as -(128 + signal), so SIGSEGV, 11, gives -139. Exit statuses go down
  // to -128 at the lowest, so the two ranges never meet.
  EXPECT_EQ(crashed, static_cast<DWORD>(-(128 + SIGSEGV)));
  EXPECT_LT(static_cast<std::int32_t>(crashed), -128) << "below every normal exit";
  EXPECT_EQ(testsupport::ReadFile(folder + "/crash.out"), "0");
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("core")) << entry.path();
  }

  HANDLE sleeper = SpawnProcess(Helper("child_sleep"), {"60000"});
  ASSERT_NE(sleeper, nullptr);
  // The signal is sent directly and not through TerminateProcess, so no code has been recorded and
  // the signal must supply it: SIGTERM, 15, gives -143.
  kill(static_cast<pid_t>(GetProcessId(sleeper)), SIGTERM);
  EXPECT_EQ(WaitForSingleObject(sleeper, kChildDeadlineMs), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(sleeper), static_cast<DWORD>(-(128 + SIGTERM)));
  CloseHandle(sleeper);
}

TEST(Process, ClosedHandleLeavesNoZombie) {
  HANDLE quick = SpawnProcess(Helper("child_exit"), {"0"});
  HANDLE slow = SpawnProcess(Helper("child_sleep"), {"300"});
  ASSERT_NE(quick, nullptr);
  ASSERT_NE(slow, nullptr);
  // The process ids are read first, because a closed handle no longer gives one.
  DWORD quickPid = GetProcessId(quick);
  DWORD slowPid = GetProcessId(slow);
  EXPECT_TRUE(CloseHandle(quick));
  EXPECT_TRUE(CloseHandle(slow));
  EXPECT_NE(ProcessState(slowPid), "") << "closing the handle does not end the process";
  // An empty state means that the process has been reaped; a zombie would still show "Z". One
  // child is likely to end before its handle is closed and the other ends after it, so both orders
  // are covered.
  EXPECT_TRUE(WaitUntil([&] { return ProcessState(quickPid).empty(); })) << ProcessState(quickPid);
  EXPECT_TRUE(WaitUntil([&] { return ProcessState(slowPid).empty(); })) << ProcessState(slowPid);
}

TEST(Process, OtherWaitersKeepTheirChildren) {
  // A child of our own, not started through the layer, that its owner reaps itself.
  pid_t own = fork();
  ASSERT_GE(own, 0);
  // _exit leaves at once, without running the exit handlers and stream flushes that the forked
  // copy inherited from the test program.
  if (own == 0) _exit(9);
  HANDLE process = SpawnProcess(Helper("child_exit"), {"0"});
  ASSERT_NE(process, nullptr);
  EXPECT_TRUE(CloseHandle(process));  // hands the child to the reaper
  // Gives the reaper time to act. If it waited for any child instead of those it was handed, it
  // would collect this one too and the waitpid below would fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  ASSERT_EQ(waitpid(own, &status, 0), own);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 9);
}

// On Linux a parent-death signal is tied to the thread that forked, not to the whole process.
// Children started straight from short-lived threads with such a signal would be killed as soon as
// those threads ended.
TEST(Process, ChildrenOutliveTheThreadsThatStartedThem) {
  constexpr int kThreads = 8;
  std::vector<HANDLE> processes(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread writes its own element of a vector sized beforehand, so no lock is needed.
    threads.emplace_back([&, i] { processes[i] = SpawnProcess(Helper("child_sleep"), {"300"}); });
  }
  // All the starting threads are gone before the first wait, while the children still have most of
  // their 300 milliseconds to sleep.
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_NE(processes[i], nullptr) << i;
    EXPECT_EQ(WaitForSingleObject(processes[i], kChildDeadlineMs), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(processes[i]), 0u) << "child " << i << " died with its starting thread";
    CloseHandle(processes[i]);
  }
}

TEST(Process, BadHandlesAreRefused) {
  HANDLE process = SpawnProcess(Helper("child_exit"), {"0"});
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(CloseHandle(process));
  int onStack = 0;
  // A closed handle, null, the invalid value and the address of an ordinary variable. The last two
  // show that a handle must be looked up before anything behind it is read.
  for (HANDLE bad : {process, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, static_cast<HANDLE>(&onStack)}) {
    DWORD code = 0;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_FALSE(GetExitCodeProcess(bad, &code));
    EXPECT_FALSE(TerminateProcess(bad, 1));
    EXPECT_EQ(GetProcessId(bad), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  HANDLE live = SpawnProcess(Helper("child_exit"), {"0"});
  ASSERT_NE(live, nullptr);
  // The handle is good and only the out pointer is null, so the error names the parameter. The
  // handle stays usable, as the wait below shows.
  EXPECT_FALSE(GetExitCodeProcess(live, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForSingleObject(live, INFINITE), WAIT_OBJECT_0);
  CloseHandle(live);
}

TEST(Process, CurrentProcessId) { EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid())); }

// Backslashes are literal unless a quote follows. Before a quote each pair gives one backslash,
// and an odd one left over makes the quote literal: two backslashes and a quote give one backslash
// and open a quoted part, three and a quote give a backslash and a quote character. Inside quotes
// a doubled quote stands for one. A quoted part that is never closed runs to the end, and shell
// characters mean nothing.
TEST(ProcessCommandLine, SplitsAsTheCRuntimeDoes) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
  } const cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"-nostream", {"-nostream"}},
      {"  a   b\tc  ", {"a", "b", "c"}},
      {"\"two words\" x", {"two words", "x"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"ab\"c d\"ef", {"abc def"}},
      {"say\\\"hi", {"say\"hi"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\\\\\"b", {"a\\\"b"}},
      {"C:\\dir\\file a\\", {"C:\\dir\\file", "a\\"}},
      {"\"quoted \"\"inner\"\" text\"", {"quoted \"inner\" text"}},
      {"\"unterminated text", {"unterminated text"}},
      {"$(touch x) `y` ; |", {"$(touch", "x)", "`y`", ";", "|"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.args) << c.text;
}

TEST(ShellExecute, OpensAProgramHiddenWithItsParameters) {
  const std::string folder = FreshFolder("shell");
  const std::string file = Helper("child_argv");
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  // Asks for the process handle, which the caller then has to close.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = file.c_str();
  // One string that must be split by the command line rules above: the quoted pair of words stays
  // together, the empty quotes give an empty argument and the escaped quote is kept.
  info.lpParameters = "-nostream \"two words\" \"\" say\\\"hi";
  info.lpDirectory = folder.c_str();
  info.nShow = SW_HIDE;
  ASSERT_TRUE(ShellExecuteEx(&info)) << GetLastError();
  // By the convention of ShellExecute a value above 32 means success; the error codes lie at 32 or
  // below.
  EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, kChildDeadlineMs), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCodeOf(info.hProcess), 0u);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  std::vector<std::string> expected = {"-nostream", "two words", "", "say\"hi"};
  EXPECT_EQ(SplitNulTerminated(testsupport::ReadFile(folder + "/argv.out")), expected);

  // Without the flag the handle is not handed out; a null verb also opens.
  info = {};
  info.lpFile = file.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = SW_HIDE;
  ASSERT_TRUE(ShellExecuteEx(&info));
  EXPECT_EQ(info.hProcess, nullptr);
}

// A failure is reported twice, as an SE_ERR code in hInstApp and as the last error, and the two
// must agree. A bad working directory has a code of its own, distinct from that of a program that
// was not found.
TEST(ShellExecute, FailuresGiveCodeAndLastError) {
  const std::string folder = FreshFolder("shell-fail");
  std::string missing = folder + "/missing";
  std::string present = Helper("child_exit");
  struct Case {
    const char* verb;
    const char* file;
    const char* directory;
    INT_PTR code;
    DWORD error;
  } const cases[] = {
      {"open", missing.c_str(), nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"open", nullptr, nullptr, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {"open", folder.c_str(), nullptr, SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
      {"print", present.c_str(), nullptr, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {"open", present.c_str(), missing.c_str(), SE_ERR_PNF, ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = c.verb;
    info.lpFile = c.file;
    info.lpDirectory = c.directory;
    info.nShow = SW_HIDE;
    // The file is null in one row, and streaming a null C string is not allowed, so the message
    // puts a word in its place.
    EXPECT_FALSE(ShellExecuteEx(&info)) << c.verb << " " << (c.file ? c.file : "(null)");
    EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), c.code);
    EXPECT_EQ(GetLastError(), c.error);
    // The handle was asked for in the mask, but a failed call must not give one out.
    EXPECT_EQ(info.hProcess, nullptr);
  }
  EXPECT_FALSE(ShellExecuteEx(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

namespace {

// Writes the key's default value, which is why the value name is null; the size includes the
// terminator. A failed ASSERT here leaves this helper only, and the calling test goes on.
void SetAppPath(HKEY root, const char* name, const std::string& path) {
  HKEY key = nullptr;
  const std::string sub = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + name;
  ASSERT_EQ(RegCreateKeyEx(root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                          static_cast<DWORD>(path.size() + 1)),
            0);
  RegCloseKey(key);
}

// Opens `name` with one parameter in `folder` and waits for it; true when it ran there.
bool OpensAndRuns(const char* name, const std::string& folder) {
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = name;
  info.lpParameters = "found";
  info.lpDirectory = folder.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteEx(&info) || !info.hProcess) return false;
  const bool ended = WaitForSingleObject(info.hProcess, kChildDeadlineMs) == WAIT_OBJECT_0;
  CloseHandle(info.hProcess);
  // Compares the file and not just the exit, so an argv.out left by an earlier call would also
  // satisfy it. Callers remove the file before trying again.
  return ended && SplitNulTerminated(testsupport::ReadFile(folder + "/argv.out")) == std::vector<std::string>{"found"};
}

}  // namespace

TEST(ShellExecute, BareNamesAreFoundThroughAppPathsThenAlongThePath) {
  const std::string folder = FreshFolder("shell-names");
  // The machine's entry alone; the name gets ".exe" for its key.
  SetAppPath(HKEY_LOCAL_MACHINE, "argvprobe.exe", Helper("child_argv"));
  EXPECT_TRUE(OpensAndRuns("argvprobe", folder));

  // The user's entry comes first.
  SetAppPath(HKEY_LOCAL_MACHINE, "argvprobe2.exe", folder + "/missing");
  // The machine's entry names a file that does not exist, so a successful run can only have come
  // through the user's entry.
  SetAppPath(HKEY_CURRENT_USER, "argvprobe2.exe", Helper("child_argv"));
  std::filesystem::remove(folder + "/argv.out");
  EXPECT_TRUE(OpensAndRuns("argvprobe2", folder));

  // Without an entry the search path is searched.
  setenv("PATH", testsupport::BinDir().c_str(), 1);
  std::filesystem::remove(folder + "/argv.out");
  // The helper has no App Paths entry under this name, so it has to be found in the one folder
  // that PATH now holds.
  EXPECT_TRUE(OpensAndRuns("child_argv", folder));

  // ShellExecute returns the result code itself in the form of a handle, so it is compared as a
  // number.
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", "nosuchprogram", nullptr, nullptr, SW_HIDE)),
            SE_ERR_FNF);
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", "argvprobe", "x", folder.c_str(), SW_HIDE)), 32);
}

namespace {

// The search path and the working folder a case sets, put back when it ends.
class SearchPlaces {
 public:
  SearchPlaces() {
    const char* path = std::getenv("PATH");
    // Kept apart from the text, because an unset PATH and an empty one are different and each has
    // to come back as it was.
    hadPath_ = path != nullptr;
    if (path) path_ = path;
    folder_ = std::filesystem::current_path().string();
  }
  ~SearchPlaces() {
    if (hadPath_)
      setenv("PATH", path_.c_str(), 1);
    else
      unsetenv("PATH");
    // With an error code the call reports failure without throwing, which matters in a destructor,
    // for instance when the old folder no longer exists.
    std::error_code ignored;
    std::filesystem::current_path(folder_, ignored);
  }
  // A copy would put the same state back a second time, at a moment nobody chose.
  SearchPlaces(const SearchPlaces&) = delete;
  SearchPlaces& operator=(const SearchPlaces&) = delete;

 private:
  std::string path_;
  bool hadPath_ = false;
  std::string folder_;
};

// What can lie where a program is looked for.
enum class Entry { None, Program, Folder, PlainFile };

void Place(Entry entry, const std::string& path) {
  switch (entry) {
    case Entry::None:
      return;
    // The script writes to a temporary name and then renames it, so "ran" appears only when it is
    // complete. It calls mv by its full path because PATH holds nothing but the test's own folders
    // when it runs.
    case Entry::Program:
      // Says where it lies, in the folder it was started in.
      testsupport::WriteFile(path, "#!/bin/sh\necho " + path + " > ran.part && /bin/mv ran.part ran\n");
      chmod(path.c_str(), 0755);
      return;
    case Entry::Folder:
      std::filesystem::create_directories(path);
      return;
    // A proper script that lacks only the execute bit, so passing it over must depend on the mode.
    case Entry::PlainFile:
      testsupport::WriteFile(path, "#!/bin/sh\nexit 0\n");
      chmod(path.c_str(), 0644);
      return;
  }
}

}  // namespace

// A bare name is looked for in its App Paths entry, then along PATH, and never in the
// working folder; what cannot run on the way is passed over, not taken as the program.
TEST(ShellExecute, BareNamesNeverComeFromTheWorkingFolderAndPassOverWhatCannotRun) {
  // One row is one layout of the places a name can be found in. The "runs" column names the folder
  // whose copy must be the one started, which also settles the order among several candidates.
  struct Case {
    const char* name;
    Entry working;       // in the caller's working folder
    Entry registered;    // what the App Paths entry names
    bool relativeEntry;  // the entry names the file by a path relative to the working folder
    Entry first;         // in the first folder of PATH
    // ".::" puts two such entries before the first folder: the dot, and the empty entry, which by
    // convention also means the current folder.
    const char* before;  // PATH entries ahead of the folders (relative ones name the working folder)
    Entry second;        // in the second folder of PATH
    const char* runs;    // where the program that ran lies; null: none ran, SE_ERR_FNF
  } const cases[] = {
      {"working folder only", Entry::Program, Entry::None, false, Entry::None, "", Entry::None, nullptr},
      {"working folder on PATH", Entry::Program, Entry::None, false, Entry::None, ".::", Entry::None, nullptr},
      {"working folder before PATH", Entry::Program, Entry::None, false, Entry::None, "", Entry::Program, "second"},
      {"a folder of the name", Entry::None, Entry::None, false, Entry::Folder, "", Entry::Program, "second"},
      {"a file that cannot run", Entry::None, Entry::None, false, Entry::PlainFile, "", Entry::Program, "second"},
      {"registered", Entry::None, Entry::Program, false, Entry::Program, "", Entry::None, "registered"},
      {"registered folder", Entry::None, Entry::Folder, false, Entry::Program, "", Entry::None, "first"},
      {"registered file that cannot run", Entry::None, Entry::PlainFile, false, Entry::None, "", Entry::Program,
       "second"},
      {"registered by a relative path", Entry::Program, Entry::None, true, Entry::None, "", Entry::None, nullptr},
  };
  const std::string name = "placedprogram";
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew in every round, so PATH and the working folder are put back at its end, also when
    // the round leaves through continue or a failed ASSERT.
    const SearchPlaces restored;
    // The counter goes up here, so the output folder below uses the next number; both names are
    // still different in every round.
    const std::string root = FreshFolder("search-" + std::to_string(round++));
    const std::string working = root + "/working", registered = root + "/registered";
    const std::string first = root + "/first", second = root + "/second";
    for (const std::string& folder : {working, registered, first, second}) std::filesystem::create_directories(folder);
    Place(c.working, working + "/" + name);
    Place(c.registered, registered + "/" + name);
    Place(c.first, first + "/" + name);
    Place(c.second, second + "/" + name);
    // The entry is rewritten each round, so none is left over from the round before. A relative
    // entry is the bare name, which would lead to the copy in the working folder. With nothing
    // registered it names a file that does not exist, and the search has to go on along PATH.
    SetAppPath(HKEY_CURRENT_USER, (name + ".exe").c_str(),
               c.relativeEntry               ? name
               : c.registered == Entry::None ? root + "/nothing"
                                             : registered + "/" + name);
    setenv("PATH", (std::string(c.before) + first + ":" + second).c_str(), 1);
    ASSERT_EQ(chdir(working.c_str()), 0);

    // The child runs in a folder apart from the four searched ones, so its output does not mix
    // with the files placed there.
    const std::string output = FreshFolder("search-output-" + std::to_string(round));
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = name.c_str();
    info.lpDirectory = output.c_str();
    info.nShow = SW_HIDE;
    const BOOL opened = ShellExecuteEx(&info);
    if (!c.runs) {
      EXPECT_FALSE(opened);
      EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_FNF);
      // Nothing was started, so there is no handle to wait for or close.
      continue;
    }
    ASSERT_TRUE(opened) << GetLastError();
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, kChildDeadlineMs), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(info.hProcess), 0u);
    CloseHandle(info.hProcess);
    // The script wrote its own path, so this tells which copy ran, for example the one in
    // "second"; the newline comes from echo.
    EXPECT_EQ(testsupport::ReadFile(output + "/ran"), root + "/" + c.runs + "/" + name + "\n");
  }
}

// A program the person sees goes on when its starter ends, in a session of its own, out of
// reach of the starter's terminal; a hidden helper ends with its starter.
TEST(ShellExecute, ShownProgramsOutliveTheirStarterAndHiddenHelpersDoNot) {
  // Orphans come to us, so that we see how they end and leave none behind.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const struct {
    const char* show;
    bool outlives;
  } cases[] = {{"shown", true}, {"hidden", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show);
    const std::string pidFile = FreshFolder(std::string("starter-") + c.show) + "/started";
    // The starter has ended when this returns, so whatever is seen of the started program below is
    // its state without its starter.
    ASSERT_EQ(RunToEnd(Helper("child_starter"), {c.show, Helper("child_sleep"), pidFile}), 0u);
    const pid_t started = std::stoi(testsupport::ReadFile(pidFile));
    int status = 0;
    if (c.outlives) {
      // An orphan that has ended stays a zombie until this process reaps it, so both an empty
      // state and "Z" mean that it did not live on.
      const std::string state = ProcessState(static_cast<DWORD>(started));
      EXPECT_TRUE(!state.empty() && state != "Z") << "it ended with its starter";
      // A process whose session id equals its own process id is the leader of that session.
      EXPECT_EQ(getsid(started), started) << "it shares its starter's session";
      // The sleeping program would otherwise run on after the test, and the wait below would not
      // finish in time.
      kill(started, SIGKILL);
    }
    // The hidden helper may die a moment after its starter, so its end is polled for.
    ASSERT_TRUE(WaitUntil([&] { return waitpid(started, &status, WNOHANG) == started; }));
    // Both rows end by SIGKILL, but from different senders: the shown program gets it from the
    // line above, while the hidden one gets no signal from this test and must have been killed
    // because its starter ended.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
}
