/*
 * Checks the names the module calls accept: Windows library names turned into shared object names,
 * and the running program under its Windows file name. The program's name is read at run time and
 * varied in case and suffix, then given both to the name test and to the handle lookup, which must
 * agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "win/module.h"

using namespace win;

namespace {

std::string ProgramName() { return std::filesystem::read_symlink("/proc/self/exe").filename().string(); }

std::string Upper(std::string text) {
  // The parameter is an unsigned char because toupper is undefined for negative values other than
  // EOF, which a plain char could hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

TEST(ModuleNames, WindowsLibraryNamesMapToSharedObjects) {
  struct Case {
    const char* name;
    const char* mapped;
  };
  // With a directory in front, lib goes before the last component, so /opt/x/ is kept and DSI.dll
  // becomes libDSI.so.
  const Case cases[] = {{"DAE.dll", "libDAE.so"},       {"DSI.DLL", "libDSI.so"},
                        {"dae.Dll", "libdae.so"},       {"/opt/x/DSI.dll", "/opt/x/libDSI.so"},
                        {"libDAE.so", "libDAE.so"},     {".dll", ".dll"},
                        {"DAE.dll.bak", "DAE.dll.bak"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(SharedObjectName(c.name), c.mapped) << c.name;
  EXPECT_EQ(SharedObjectName(nullptr), "");
}

TEST(ModuleNames, LookupTakesNoLoad) {
  EXPECT_EQ(GetModuleHandle("DAE.dll"), nullptr);
  EXPECT_EQ(GetModuleHandle("NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(LoadLibrary("NoSuchLibrary.dll"), nullptr);
}

TEST(ModuleNames, TheProgramAnswersToItsWindowsFileName) {
  const std::string name = ProgramName();
  const std::string accepted[] = {name, name + ".exe", Upper(name) + ".EXE", Upper(name) + ".Exe"};
  for (const std::string& text : accepted) {
    EXPECT_TRUE(IsProgramFileName(text.c_str())) << text;
    EXPECT_EQ(GetModuleHandle(text.c_str()), GetModuleHandle(nullptr)) << text;
  }
  // The name must match as a whole and without a directory: a dropped first letter, an extra x
  // before .exe or a leading slash is enough to refuse it.
  const std::string refused[] = {
      "", ".exe", name + ".dll", name + "x.exe", name.substr(1), "/" + name, testsupport::BinDir() + "/" + name};
  for (const std::string& text : refused) EXPECT_FALSE(IsProgramFileName(text.c_str())) << text;
  EXPECT_FALSE(IsProgramFileName(nullptr));
}

TEST(ModuleNames, OtherNamesAreLookedUpAsLoadedModules) {
  EXPECT_EQ(GetModuleHandle("no-such-program.exe"), nullptr);
  // Found without a LoadLibrary call here, since the lookup covers libraries that are already in
  // the process.
  HMODULE platform = GetModuleHandle("libpelorin-platform.so.1");
  ASSERT_NE(platform, nullptr);
  EXPECT_NE(platform, GetModuleHandle(nullptr));
}
