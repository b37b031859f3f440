// The debug log picks its mode once per process, so every case runs the log in a
// fresh debug_log_probe process and inspects what it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "test_support.h"

// Each case turns a row of environment variables and a command script into one child process, then
// compares its exit code, its captured output and usually its log file with the expected text.
// RunProbe does the process work and hands back a ProbeResult; Fill puts the real log path into
// the tables, and ExpectBannerBetween splits a log file around its dated banner. The tests check
// the exit code before any text, because output says nothing about the log if the probe did not
// run to its end. The stress test at the end cannot know the exact text, so it checks the shape
// and order of the lines instead.
extern char** environ;

namespace {

// Exit code of a child that could not ask to be traced; the tests that need a tracer turn it into
// a skip. It is distinct from 126 and 127, which the child uses for a failed redirection and a
// failed exec.
constexpr int kCannotTrace = 77;

struct ProbeResult {
  // Stays -1 when fork fails or the probe is killed at the deadline, so a test's check for 0 stops
  // it there. Both output strings are empty in those cases.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the probe with the given commands. The QUORVIN_* variables of this process are
// dropped and env set instead. traced: the test process attaches as the probe's tracer,
// so the probe sees a debugger.
ProbeResult RunProbe(const std::vector<std::string>& commands, const std::map<std::string, std::string>& env,
                     bool traced = false) {
  ProbeResult result;
  const std::string program = testsupport::BinDir() + "/debug_log_probe";
  const std::string outPath = testsupport::WinRoot() + "/probe.out";
  const std::string errPath = testsupport::WinRoot() + "/probe.err";

  // Everything the child needs is built before fork.
  std::vector<std::string> args{program};
  // The commands form one flat argument list: a command is followed by its own operands, as in
  // "lines", "1", "3", "flush".
  args.insert(args.end(), commands.begin(), commands.end());
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    // A match at position 0 is a prefix test. Without this, a QUORVIN_* setting in the developer's
    // shell would change the mode a case means to test.
    if (text.rfind("QUORVIN_", 0) == 0) continue;
    // The inherited entry is left out because a traced run adds its own below; two entries of one
    // name would leave it open which one counts.
    if (traced && text.rfind("ASAN_OPTIONS=", 0) == 0) continue;
    environment.push_back(text);
  }
  for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
  if (traced) {
    // LeakSanitizer traces the process itself at exit, which fails under our tracer.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Inherited options are kept and the new one goes last: "a=1" becomes "a=1:detect_leaks=0",
    // and an unset variable becomes just "detect_leaks=0".
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
  }
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so neither args nor its strings may change
  // between here and execve. The same holds for envp and environment.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The child is a copy of the test process, so from here to execve it makes only plain system
  // calls and leaves with _exit, which runs none of the parent's exit handlers and flushes none of
  // its copied stdio buffers.
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    // O_TRUNC empties what an earlier run left under the same name, so the text read back comes
    // from this run alone.
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    // Has to come before execve: the request makes the parent the tracer, and the exec then stops
    // the child with a SIGTRAP that the wait loop below resumes.
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kCannotTrace);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 at once while nothing has changed, which lets the loop check the deadline
    // between polls instead of blocking on a hung probe.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // waitpid reports the stops of a traced child as well as its end, so a returned pid alone does
    // not mean that the probe has finished.
    if (done == pid && WIFSTOPPED(status)) {
      // Stops of a traced child: the exec trap is swallowed, other signals delivered.
      const int signal = WSTOPSIG(status);
      // The last argument is the signal the child receives on resuming, and 0 means none. Passing
      // SIGTRAP on would kill the probe right after its exec.
      ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal == SIGTRAP ? 0 : signal)));
      continue;
    }
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Blocks until the killed child is reaped, so that it is not left behind as a zombie.
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "debug_log_probe did not finish in time";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Death by a signal is mapped as shells do it: SIGABRT, number 6, gives 134. A crash therefore
  // can't be taken for exit code 0.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = testsupport::ReadFile(outPath);
  result.err = testsupport::ReadFile(errPath);
  return result;
}

std::string Lines(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += "line " + std::to_string(n) + "\n";
  return text;
}

// "\n\n", 60 asterisks, "\n", then the ctime form of the start.
const std::regex kBanner(
    "\n\n\\*{60}\nQuorvin logging begun at [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n");

// Checks that text is before, the banner, then after.
void ExpectBannerBetween(const std::string& text, const std::string& before, const std::string& after) {
  // A failed ASSERT leaves only this helper, not the test that called it. The size is checked
  // first because substr throws when its start lies past the end.
  ASSERT_GE(text.size(), before.size()) << text;
  EXPECT_EQ(text.substr(0, before.size()), before);
  std::smatch match;
  // A named string, since the match keeps iterators into the text it searched.
  const std::string rest = text.substr(before.size());
  // match_continuous ties the match to the start of rest, so stray text between the old content
  // and the banner fails here instead of being skipped.
  ASSERT_TRUE(std::regex_search(rest, match, kBanner, std::regex_constants::match_continuous)) << text;
  EXPECT_EQ(rest.substr(static_cast<std::size_t>(match.length(0))), after);
}

// --- The prefix of PrettyDebugMessage, in both modes that keep lines -----------------

struct PrettyCase {
  // A source of up to 20 characters is printed whole. A longer one keeps its last 20 behind "...":
  // the 25 characters of "../lib/net/stream/Sockets" become "...b/net/stream/Sockets".
  const char* source;
  const char* function;
  int line;
  std::string message;
  std::string expected;
};

// The rows also pin down that percent signs in a message are not read as formats, that a message
// ending in a newline gets no second one, and that an empty message still yields a line.
const std::vector<PrettyCase>& PrettyCases() {
  static const std::vector<PrettyCase> cases = {
      {"src/Client", "Client::Send", 271, "boom", "src/Client::Client::Send[271]: boom\n"},
      {"../lib/net/stream/Sockets", "Open", 12, "x", "...b/net/stream/Sockets::Open[12]: x\n"},
      {"exactly-twenty-chars", "F", 1, "m", "exactly-twenty-chars::F[1]: m\n"},
      {"S", "F", 2, "100% sure %d %s", "S::F[2]: 100% sure %d %s\n"},
      {"S", "F", 3, "ends\n", "S::F[3]: ends\n"},
      {"S", "F", 4, "", "S::F[4]: \n"},
      // "S::F[5]: " is 9 characters; the message fills the other 246, then the newline.
      {"S", "F", 5, std::string(300, 'x'), "S::F[5]: " + std::string(246, 'x') + "\n"},
  };
  return cases;
}

class PrettyPrefix : public testing::TestWithParam<bool> {};

// All rows go through a single probe run, so the comparison covers the order of the lines as well
// as their text.
TEST_P(PrettyPrefix, LinesCarryWhereTheyComeFrom) {
  const bool immediate = GetParam();
  const std::string file = testsupport::WinRoot() + "/log.txt";
  std::vector<std::string> commands;
  std::string expected;
  for (const auto& c : PrettyCases()) {
    commands.insert(commands.end(), {"pretty", c.source, c.function, std::to_string(c.line), c.message});
    expected += c.expected;
  }
  // Needed by the deferred mode, which writes to the file only at a flush; the immediate mode has
  // written its lines by then.
  commands.push_back("flush");
  std::map<std::string, std::string> env{{"QUORVIN_DEBUG_PRINT_FILE", file}};
  // Set only when wanted, so the deferred run sees no such variable at all.
  if (immediate) env["QUORVIN_DEBUG_PRINT_IMMEDIATELY"] = "1";

  ProbeResult run = RunProbe(commands, env);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ExpectBannerBetween(testsupport::ReadFile(file), "", expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, PrettyPrefix, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Immediate" : "Deferred";
                         });

// --- Modes, files and the ring ---------------------------------------------------------

struct ModeCase {
  const char* name;
  std::map<std::string, std::string> env;  // "{FILE}" stands for the log file's path
  std::optional<std::string> oldFile;      // content of the file before the run
  std::vector<std::string> commands;
  std::optional<std::string> fileAfterBanner;  // nullopt: the file must not exist
  std::string err;                             // "{FILE}" stands for the log file's path
};

const std::string kFile = "{FILE}";

std::string Fill(std::string text, const std::string& file) {
  // Each search starts again from the beginning, so the loop ends only if the path does not itself
  // contain "{FILE}".
  for (std::size_t at; (at = text.find(kFile)) != std::string::npos;) text.replace(at, kFile.size(), file);
  return text;
}

// The "mark" command shows when lines are written: deferred lines come after its "--", immediate
// ones before it.
std::vector<ModeCase> ModeCases() {
  return {
      {"DisabledWritesNothingAndCreatesNoFile",
       {{"QUORVIN_NO_DEBUG_PRINT", "1"}, {"QUORVIN_DEBUG_PRINT_IMMEDIATELY", "1"}, {"QUORVIN_DEBUG_PRINT_FILE", kFile}},
       std::nullopt,
       {"lines", "1", "3", "pretty", "S", "F", "1", "m", "flush"},
       std::nullopt,
       ""},
      {"EmptySwitchesMeanDeferred",
       {{"QUORVIN_NO_DEBUG_PRINT", ""}, {"QUORVIN_DEBUG_PRINT_IMMEDIATELY", ""}},
       std::nullopt,
       {"lines", "1", "2", "mark", "flush"},
       std::nullopt,
       "--\n" + Lines(1, 2)},
      {"ImmediateWritesAtOnceAndFlushAddsNothing",
       {{"QUORVIN_DEBUG_PRINT_IMMEDIATELY", "1"}},
       std::nullopt,
       {"lines", "1", "2", "mark", "flush"},
       std::nullopt,
       Lines(1, 2) + "--\n"},
      {"ImmediateFileGetsBannerAndWholeLines",
       {{"QUORVIN_DEBUG_PRINT_IMMEDIATELY", "1"}, {"QUORVIN_DEBUG_PRINT_FILE", kFile}},
       std::nullopt,
       {"lines", "1", "2", "long", "400"},
       Lines(1, 2) + std::string(400, 'y') + "\n",
       ""},
      {"DeferredFileIsAppendedAtFlushWithLinesCut",
       {{"QUORVIN_DEBUG_PRINT_FILE", kFile}},
       "old\n",
       {"lines", "1", "2", "long", "400", "lines", "3", "3", "flush"},
       Lines(1, 2) + std::string(255, 'y') + Lines(3, 3),
       ""},
      {"UnopenableFileFallsBackToStandardError",
       {{"QUORVIN_DEBUG_PRINT_FILE", kFile + "/missing/log.txt"}},
       std::nullopt,
       {"lines", "1", "1", "flush"},
       std::nullopt,
       "Quorvin: cannot open the log file \"{FILE}/missing/log.txt\": No such file or directory\n" + Lines(1, 1)},
      {"OverrunKeepsTheNewest500",
       {},
       std::nullopt,
       {"lines", "1", "501", "flush", "flush", "lines", "502", "503", "flush"},
       std::nullopt,
       Lines(2, 503)},
  };
}

// GoogleTest calls this to show the parameter in its messages; without it, it would fall back to a
// dump of the object's bytes.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class LogModes : public testing::TestWithParam<ModeCase> {};

TEST_P(LogModes, WriteWhatTheEnvironmentChose) {
  const ModeCase& c = GetParam();
  const std::string file = testsupport::WinRoot() + "/log.txt";
  // The old content has to be there before the probe starts, so that the case shows the log
  // appending to the file rather than replacing it.
  if (c.oldFile) {
    ASSERT_TRUE(testsupport::WriteFile(file, *c.oldFile));
  }
  std::map<std::string, std::string> env;
  for (const auto& [name, value] : c.env) env[name] = Fill(value, file);

  ProbeResult run = RunProbe(c.commands, env);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, Fill(c.err, file));
  EXPECT_EQ(run.out, "");
  if (c.fileAfterBanner) {
    // The old content comes first, then the banner, then the new lines; without an old file the
    // banner must open the file.
    ExpectBannerBetween(testsupport::ReadFile(file), c.oldFile.value_or(""), *c.fileAfterBanner);
  } else {
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LogModes, testing::ValuesIn(ModeCases()),
                         [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// The file is already created by the first lines, but the banner waits along with them. The script
// has no flush, so this also shows that leaving the process writes nothing on its own.
TEST(DebugLog, DeferredFileGetsNothingBeforeTheFlush) {
  const std::string file = testsupport::WinRoot() + "/log.txt";
  ProbeResult run = RunProbe({"lines", "1", "5"}, {{"QUORVIN_DEBUG_PRINT_FILE", file}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(testsupport::ReadFile(file), "");
}

// --- An attached debugger --------------------------------------------------------------

struct DebuggerCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::vector<std::string> commands;
  std::string out;
  std::string err;
};

// In the first row a line of 2000 keeps 1023 characters, the buffer's last byte holding the
// terminator, and its newline is lost, so the next "<sink>" follows directly. The second row sets
// no mode and installs no sink: the deferred lines come out on standard error behind "[debugger]
// ".
std::vector<DebuggerCase> DebuggerCases() {
  return {
      {"ImmediateLinesGoToTheDebugger",
       {{"QUORVIN_DEBUG_PRINT_IMMEDIATELY", "1"}},
       {"sink", "lines", "1", "1", "long", "2000", "pretty", "S", "F", "1", "m"},
       // A formatted line is cut to the 1024-byte buffer; a prefixed line stays literal.
       "<sink>line 1\n<sink>" + std::string(1023, 'y') + "<sink>S::F[1]: m\n",
       ""},
      {"FlushedLinesGoToTheDebuggerChannel",
       {},
       {"lines", "1", "2", "flush"},
       "",
       "[debugger] line 1\n[debugger] line 2\n"},
  };
}

void PrintTo(const DebuggerCase& c, std::ostream* out) { *out << c.name; }

class AttachedDebugger : public testing::TestWithParam<DebuggerCase> {};

TEST_P(AttachedDebugger, ReceivesTheLines) {
  const DebuggerCase& c = GetParam();
  ProbeResult run = RunProbe(c.commands, c.env, /*traced=*/true);
  // Must come before the check for 0, which would otherwise report a machine that forbids tracing
  // as a failure.
  if (run.exitCode == kCannotTrace) GTEST_SKIP() << "this machine does not allow tracing a child process";
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Table, AttachedDebugger, testing::ValuesIn(DebuggerCases()),
                         [](const testing::TestParamInfo<DebuggerCase>& info) { return info.param.name; });

// --- Lines from the audio thread --------------------------------------------------------

// A line logged on the audio thread makes no heap call and opens no file in any mode:
// the queued entries only fill a ring slot, which the next flush writes, and whether a
// debugger listens is asked once, not for every line.
struct AudioLineCase {
  const char* name;
  std::map<std::string, std::string> env;  // "{FILE}" stands for the log file's path
  // Whether the run is traced, so that the log finds a debugger; only such a row may be skipped.
  bool traced;
  std::vector<std::string> commands;
  std::string out;
  std::string err;
  std::optional<std::string> fileAfterBanner;  // nullopt: the file must not exist
};

std::vector<AudioLineCase> AudioLineCases() {
  // The two count commands enclose just the queued entries, so the reported heap calls leave out
  // what the other commands of a row need.
  const std::vector<std::string> queued = {"count-on", "queued-pretty", "S", "F",        "3",
                                           "m",        "queued-print",  "q", "count-off"};
  // Puts the queued entries between a row's own commands. before is taken by value because it is
  // extended and returned.
  auto then = [&queued](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), queued.begin(), queued.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  // In immediate mode a direct line overtakes the queued ones: "later" is logged after them but
  // written at once, while they wait for the flush. In deferred mode all lines share the ring, so
  // "a", the queued two and "b" keep their order. The row about asking for a debugger logs "first"
  // before counting starts, so that the one question falls outside the count.
  return {
      {"ImmediateStandardErrorGetsThemAtTheFlush",
       {{"QUORVIN_DEBUG_PRINT_IMMEDIATELY", "1"}},
       false,
       then({}, {"mark", "flush", "flush"}),
       "<heap calls 0>\n",
       "--\nS::F[3]: m\nq\n",
       std::nullopt},
      {"ImmediateFileGetsThemAtTheFlush",
       {{"QUORVIN_DEBUG_PRINT_IMMEDIATELY", "1"}, {"QUORVIN_DEBUG_PRINT_FILE", kFile}},
       false,
       then({"print", "first"}, {"print", "later", "flush"}),
       "<heap calls 0>\n",
       "",
       "first\nlater\nS::F[3]: m\nq\n"},
      {"ImmediateDebuggerGetsThemAtTheFlush",
       {{"QUORVIN_DEBUG_PRINT_IMMEDIATELY", "1"}},
       true,
       then({"sink", "print", "first"}, {"flush"}),
       "<sink>first\n<heap calls 0>\n<sink>S::F[3]: m\n<sink>q\n",
       "",
       std::nullopt},
      {"ImmediateLinesDoNotAskForADebuggerEachTime",
       {{"QUORVIN_DEBUG_PRINT_IMMEDIATELY", "1"}},
       false,
       {"print", "first", "count-on", "print", "x", "pretty", "S", "F", "1", "m", "count-off"},
       "<heap calls 0>\n",
       "first\nx\nS::F[1]: m\n",
       std::nullopt},
      {"DeferredKeepsTheirPlaceAmongTheOthers",
       {},
       false,
       then({"print", "a"}, {"print", "b", "flush"}),
       "<heap calls 0>\n",
       "a\nS::F[3]: m\nq\nb\n",
       std::nullopt},
      {"DisabledDropsThem",
       {{"QUORVIN_NO_DEBUG_PRINT", "1"}, {"QUORVIN_DEBUG_PRINT_FILE", kFile}},
       false,
       then({}, {"flush"}),
       "<heap calls 0>\n",
       "",
       std::nullopt},
      {"BeforeAnyOtherLineTheFlushChoosesTheMode",
       {{"QUORVIN_DEBUG_PRINT_FILE", kFile}},
       false,
       then({}, {"flush"}),
       "<heap calls 0>\n",
       "",
       "S::F[3]: m\nq\n"},
  };
}

void PrintTo(const AudioLineCase& c, std::ostream* out) { *out << c.name; }

class AudioThreadLines : public testing::TestWithParam<AudioLineCase> {};

TEST_P(AudioThreadLines, MakeNoHeapCallsAndAreWrittenAtTheFlush) {
  const AudioLineCase& c = GetParam();
  const std::string file = testsupport::WinRoot() + "/log.txt";
  std::map<std::string, std::string> env;
  for (const auto& [name, value] : c.env) env[name] = Fill(value, file);
  ProbeResult run = RunProbe(c.commands, env, c.traced);
  // An untraced run never takes the skip, so an exit code of 77 there still counts as a failure.
  if (c.traced && run.exitCode == kCannotTrace) GTEST_SKIP() << "this machine does not allow tracing a child process";
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  if (c.fileAfterBanner) {
    ExpectBannerBetween(testsupport::ReadFile(file), "", *c.fileAfterBanner);
  } else {
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AudioThreadLines, testing::ValuesIn(AudioLineCases()),
                         [](const testing::TestParamInfo<AudioLineCase>& info) { return info.param.name; });

// --- Concurrent writers and a flusher --------------------------------------------------

TEST(DebugLog, ConcurrentWritersAndFlusherLeaveOnlyWholeLines) {
  constexpr int kWriters = 4;
  // 4 writers of 5000 lines make 20000, far more than the 500 the ring holds, so lines may be
  // overwritten before a flush. The checks below therefore accept gaps.
  constexpr int kLinesEach = 5000;
  const std::string file = testsupport::WinRoot() + "/log.txt";
  ProbeResult run =
      RunProbe({"stress", std::to_string(kWriters), std::to_string(kLinesEach)}, {{"QUORVIN_DEBUG_PRINT_FILE", file}});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::string text = testsupport::ReadFile(file);
  // The banner goes through the ring like any line, so writers may overrun all or
  // part of it before the first flush: skip whatever of it is left at the start.
  std::istringstream lines(text);
  // The empty alternative at the front matches the blank lines of the banner.
  const std::regex bannerLine("|\\*{60}|Quorvin logging begun at .*");
  std::string line;
  // Stays at the start of the text if nothing of the banner survived.
  std::streampos afterBanner = 0;
  while (std::getline(lines, line) && std::regex_match(line, bannerLine)) afterBanner = lines.tellg();
  // If the loop above ran to the end of the text, the stream is in a failed state, and seekg would
  // then do nothing.
  lines.clear();
  // Goes back over the first log line, which the loop had to read to find out that the banner was
  // over.
  lines.seekg(afterBanner);

  // A printed line is "w<w> <i> <payload>"; a prefixed one has "stress::writer[<w>]: " first.
  const std::regex shape("(?:stress::writer\\[(\\d)\\]: )?w(\\d) (\\d+) ([a-z]{200})");
  // One entry per writer, starting below the first index, 0, so that a writer's first line passes
  // the order check.
  std::vector<int> lastSeen(kWriters, -1);
  int count = 0;
  for (; std::getline(lines, line); ++count) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << "torn line: " << line;
    const int writer = std::stoi(m[2]);
    const int index = std::stoi(m[3]);
    // The pattern admits any digit as the writer; this keeps the index into lastSeen in range.
    ASSERT_LT(writer, kWriters);
    // Only a prefixed line names its writer twice; the two must agree, or the prefix of one line
    // was joined to the text of another.
    if (m[1].matched) {
      EXPECT_EQ(std::stoi(m[1]), writer);
    }
    // The payload letter follows from writer and index: writer 1 at index 27 gives 28 % 26 = 2, so
    // 200 times 'c'. A mix of two lines would show up here.
    EXPECT_EQ(m[4].str(), std::string(200, static_cast<char>('a' + (writer + index) % 26))) << line;
    // Strictly greater, not one more: an overrun may drop lines, but a repeat or a step back is an
    // error.
    EXPECT_GT(index, lastSeen[writer]) << "line repeated or out of order: " << line;
    lastSeen[writer] = index;
  }
  EXPECT_GT(count, 0);
  // Equality is allowed, for a run in which the flusher kept up with the writers.
  EXPECT_LE(count, kWriters * kLinesEach);
  // The line claimed last is some writer's last, and the final flush follows the writers.
  EXPECT_EQ(*std::max_element(lastSeen.begin(), lastSeen.end()), kLinesEach - 1);
}

}  // namespace
