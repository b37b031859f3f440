/*
 * Checks which names stand for the running program and which are looked up among loaded modules.
 * Expected names are built from the test binary's own file name, so renaming it breaks nothing.
 */
#include "win/program_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "test_support.h"

using namespace win;

namespace {

std::string ProgramName() { return std::filesystem::read_symlink("/proc/self/exe").filename().string(); }

std::string Upper(std::string text) {
  // Taking unsigned char matters: toupper is undefined for negative values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

TEST(ProgramModule, TheProgramAnswersToItsWindowsFileName) {
  const std::string name = ProgramName();
  const std::string accepted[] = {name, name + ".exe", Upper(name) + ".EXE", Upper(name) + ".Exe"};
  for (const std::string& text : accepted) {
    EXPECT_TRUE(IsProgramFileName(text.c_str())) << text;
    EXPECT_EQ(GetNamedModuleHandle(text.c_str()), GetModuleHandle(nullptr)) << text;
  }
  // Near misses: a bare or wrong extension, one letter more or less, and the right name behind a
  // directory.
  const std::string refused[] = {
      "", ".exe", name + ".dll", name + "x.exe", name.substr(1), "/" + name, testsupport::BinDir() + "/" + name};
  for (const std::string& text : refused) EXPECT_FALSE(IsProgramFileName(text.c_str())) << text;
  EXPECT_FALSE(IsProgramFileName(nullptr));
}

TEST(ProgramModule, OtherNamesAreLookedUpAsLoadedModules) {
  EXPECT_EQ(GetNamedModuleHandle(nullptr), GetModuleHandle(nullptr));
  EXPECT_EQ(GetNamedModuleHandle("no-such-program.exe"), nullptr);
  HMODULE platform = GetNamedModuleHandle("libpelorin-platform.so.1");
  // Stops on null, since both comparisons below could otherwise pass without any module found.
  ASSERT_NE(platform, nullptr);
  EXPECT_NE(platform, GetModuleHandle(nullptr));
  EXPECT_EQ(platform, GetModuleHandle("libpelorin-platform.so.1"));
}
