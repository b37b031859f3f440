/*
 * Checks how environment variables and known folder names become paths below a root folder.
 * Expected paths are built from testsupport::WinRoot() or from values the test has just set. The
 * environment belongs to the whole process and is read again on every call, so the order of the
 * setenv and unsetenv lines decides what each check sees.
 */
#include "win/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "win/error.h"

using namespace win;

namespace {

namespace fs = std::filesystem;

// Asks for the size first, terminator included, then fills a buffer of exactly that size. The '#'
// filling proves that the terminator was really written before it is dropped.
std::string Expand(const char* src) {
  DWORD needed = ExpandEnvironmentStrings(src, nullptr, 0);
  std::string out(needed, '#');
  EXPECT_EQ(ExpandEnvironmentStrings(src, out.data(), needed), needed) << src;
  EXPECT_EQ(out.back(), '\0');
  out.pop_back();
  return out;
}

}  // namespace

TEST(WinRoot, FollowsTheEnvironmentOnEveryCall) {
  const std::string base = testsupport::WinRoot();
  EXPECT_EQ(WinRoot(), base);
  setenv("WIN_ROOT", (base + "/other/").c_str(), 1);
  // The trailing slash is removed and the folder is created. A root remembered from the first call
  // would fail here.
  EXPECT_EQ(WinRoot(), base + "/other");
  EXPECT_TRUE(fs::is_directory(base + "/other"));

  unsetenv("WIN_ROOT");
  setenv("XDG_DATA_HOME", (base + "/xdg").c_str(), 1);
  EXPECT_EQ(WinRoot(), base + "/xdg/pelorin/winroot");
  EXPECT_TRUE(fs::is_directory(base + "/xdg/pelorin/winroot"));

  setenv("HOME", (base + "/home").c_str(), 1);
  // An empty or relative XDG_DATA_HOME counts as unset, so the path falls back to HOME.
  for (const char* ignored : {"", "relative/data"}) {
    setenv("XDG_DATA_HOME", ignored, 1);
    EXPECT_EQ(WinRoot(), base + "/home/.local/share/pelorin/winroot") << ignored;
  }
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(WinRoot(), base + "/home/.local/share/pelorin/winroot");
}

TEST(ExpandEnvironmentStrings, KnownFoldersUnknownNamesAndSetVariables) {
  const std::string root = testsupport::WinRoot();
  setenv("PelorinTestVar", "value", 1);
  unsetenv("TMP");
  // Names match without regard to case. Unknown names stay with both percent signs, and the
  // closing sign of one does not open the next.
  const std::pair<const char*, std::string> cases[] = {
      {"%ProgramFiles%/Oramel Research/Pelorin", root + "/Program Files/Oramel Research/Pelorin"},
      {"%COMMONPROGRAMFILES%/Velmar", root + "/Program Files/Common Files/Velmar"},
      {"%temp%", root + "/Temp"},
      {"%TMP%", root + "/Temp"},
      {"%PELORINTESTVAR%", "value"},
      {"a%PelorinTestVar%b%PelorinTestVar%", "avaluebvalue"},
      {"%NoSuchVariable_x%", "%NoSuchVariable_x%"},
      {"%NoSuchVariable_x%%PelorinTestVar%", "%NoSuchVariable_x%value"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"50% of %PelorinTestVar", "50% of %PelorinTestVar"},
      {"", ""},
  };
  for (const auto& [src, expected] : cases) EXPECT_EQ(Expand(src), expected) << src;
  EXPECT_TRUE(fs::is_directory(root + "/Program Files/Common Files"));
  EXPECT_TRUE(fs::is_directory(root + "/Temp"));

  // Set variables win over the root's folders.
  setenv("ProgramFiles", "/opt/pf", 1);
  setenv("TEMP", "/var/tmp/x", 1);
  EXPECT_EQ(Expand("%ProgramFiles%\\x"), "/opt/pf\\x");
  EXPECT_EQ(Expand("%Temp%"), "/var/tmp/x");
  // The common folder has its own variable and does not follow the changed ProgramFiles.
  EXPECT_EQ(Expand("%CommonProgramFiles%"), root + "/Program Files/Common Files");
}

TEST(ExpandEnvironmentStrings, BufferContract) {
  setenv("PelorinTestVar", "value", 1);
  const char* src = "<%PelorinTestVar%>";
  // "<value>" has 7 characters, and the terminator makes 8.
  EXPECT_EQ(ExpandEnvironmentStrings(src, nullptr, 0), 8u);
  char exact[8];
  EXPECT_EQ(ExpandEnvironmentStrings(src, exact, sizeof exact), 8u);
  EXPECT_STREQ(exact, "<value>");
  char small[7];
  std::memset(small, '#', sizeof small);
  // One byte short: the needed size comes back and the buffer stays untouched.
  EXPECT_EQ(ExpandEnvironmentStrings(src, small, sizeof small), 8u);
  EXPECT_EQ(std::string(small, sizeof small), std::string(sizeof small, '#')) << "nothing written";
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(ExpandEnvironmentStrings(nullptr, exact, sizeof exact), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KnownFolders, TempPathAndFolders) {
  const std::string root = testsupport::WinRoot();
  unsetenv("TMP");
  char buffer[4096];
  DWORD length = GetTempPath(sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer), root + "/Temp/");
  // On success the length leaves out the terminator: "/Temp/" adds 6. A buffer that is too small
  // gets the length plus 1.
  EXPECT_EQ(length, root.size() + 6);
  char small[4];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(GetTempPath(sizeof small, small), length + 1);
  EXPECT_EQ(small[0], '#');

  setenv("TEMP", (root + "/t2").c_str(), 1);
  EXPECT_EQ(KnownFolder(KnownFolderId::Temp), root + "/t2");
  setenv("TMP", (root + "/t1/").c_str(), 1);
  GetTempPath(sizeof buffer, buffer);
  // TMP wins over TEMP, and a slash already present is not doubled.
  EXPECT_EQ(std::string(buffer), root + "/t1/");
  EXPECT_TRUE(fs::is_directory(root + "/t1"));

  EXPECT_EQ(KnownFolder(KnownFolderId::ProgramFiles), root + "/Program Files");
  EXPECT_EQ(KnownFolder(KnownFolderId::CommonProgramFiles), root + "/Program Files/Common Files");
  EXPECT_TRUE(fs::is_directory(root + "/Program Files/Common Files"));
}
