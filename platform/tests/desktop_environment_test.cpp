// A program the person starts gets the desktop's environment without the loader's
// variables a host set for itself; a hidden helper of ours keeps ours as it is.
#include "win/desktop_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "scoped_variable.h"
#include "test_support.h"
#include "win/error.h"
#include "win/process.h"
#include "win/sync.h"

namespace {

TEST(DesktopEnvironment, TellsTheLoadersVariables) {
  for (const char* entry :
       {"LD_PRELOAD=/x.so", "LD_LIBRARY_PATH=/opt/host/lib", "LD_AUDIT=a.so", "LD_DEBUG=all", "LD_"})
    EXPECT_TRUE(win::IsLoaderVariable(entry)) << entry;
  // Only the start of an entry counts: OLD_LD_PRELOAD merely contains the prefix, and "L" and the
  // empty entry are shorter than it. The bare "LD_" above already matches.
  for (const char* entry : {"PATH=/usr/bin", "OLD_LD_PRELOAD=x", "DISPLAY=:0", "L", ""})
    EXPECT_FALSE(win::IsLoaderVariable(entry)) << entry;
}

struct StartCase {
  const char* name;
  int show;
  bool loaderVariablesKept;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartedEnvironmentTest : public ::testing::TestWithParam<StartCase> {};

// Starts a script that dumps its own environment, waits for it to end and reads the dump. The show
// value alone separates the two cases: a shown program loses the loader variables, a hidden one
// keeps them.
TEST_P(StartedEnvironmentTest, ThePersonsProgramGetsNoLoaderVariables) {
  const StartCase& c = GetParam();
  const std::string folder = testsupport::WinRoot() + "/started";
  std::filesystem::create_directories(folder);
  const std::string program = folder + "/dump-environment";
  // The dump gets its final name only after env has succeeded, so a file called environment is
  // never half written by this script.
  testsupport::WriteFile(program,
                         "#!/bin/sh\n/usr/bin/env > environment.part && /bin/mv environment.part environment\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // As a host sets them for its own libraries; empty values load nothing here.
  const testsupport::ScopedVariable libraries("LD_LIBRARY_PATH", "/opt/host/lib");
  const testsupport::ScopedVariable preload("LD_PRELOAD", "");
  const testsupport::ScopedVariable audit("LD_AUDIT", "");
  // The control: an ordinary variable must arrive in both cases, which tells filtering apart from
  // an empty environment.
  const testsupport::ScopedVariable kept("PELORIN_DESKTOP_SETTING", "kept");

  win::SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  // Asks for the process handle, which the test needs for waiting and must close itself.
  info.fMask = win::SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = program.c_str();
  // The script writes to relative names, so its working directory decides where the dump lands.
  info.lpDirectory = folder.c_str();
  info.nShow = c.show;
  ASSERT_TRUE(win::ShellExecuteEx(&info)) << win::GetLastError();
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(win::WaitForSingleObject(info.hProcess, 20000), win::WAIT_OBJECT_0);
  win::CloseHandle(info.hProcess);

  std::istringstream lines(testsupport::ReadFile(folder + "/environment"));
  std::vector<std::string> loader;
  bool settingKept = false;
  for (std::string line; std::getline(lines, line);) {
    if (win::IsLoaderVariable(line)) loader.push_back(line);
    settingKept = settingKept || line == "PELORIN_DESKTOP_SETTING=kept";
  }
  EXPECT_TRUE(settingKept);
  // The hidden case expects the three LD_ variables set above, including the two with empty
  // values.
  if (c.loaderVariablesKept)
    EXPECT_EQ(loader.size(), 3u);
  else
    EXPECT_EQ(loader, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, StartedEnvironmentTest,
                         ::testing::Values(StartCase{"shown: the person's", win::SW_SHOWNORMAL, false},
                                           StartCase{"hidden: our helper", win::SW_HIDE, true}));

}  // namespace
