// Network paths through the share table, and the shell's copy with its questions.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "test_support.h"
#include "win/error.h"
#include "win/prompt.h"
#include "win/shell_copy.h"
#include "win/testing/prompts.h"
#include "win/unc.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WinRoot;
using testsupport::WriteFile;

// SHFileOperation reads pFrom and pTo as lists: each path ends in a NUL and an empty entry ends
// the list. The two NULs are added here because c_str() alone guarantees just one.
std::string List(const std::string& path) { return path + std::string(2, '\0'); }

// Makes a folder with a nested "My Documents/di" and registers it as the share "Studio HD" of host
// 127.0.0.2. Tests write through the network path and read back through share_, so a wrong mapping
// shows up as a missing file.
class UncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    share_ = WinRoot() + "/unit-disk";
    fs::create_directories(share_ + "/My Documents/di");
    ASSERT_TRUE(win::RegisterUncShare("127.0.0.2", "Studio HD", share_));
  }
  std::string share_;
};

// Accepted paths come back under the share table's link, not under the folder it points to. The
// share name matches in either case and takes its registered spelling, doubled separators collapse
// to one, and a trailing separator is kept as "/".
TEST_F(UncTest, PathsResolveInsideTheShareAndHostileOnesAreRefused) {
  struct Case {
    const char* unc;
    std::string local;  // empty: refused
    // Compared only for refused paths; the 0 of an accepted path is not checked.
    win::DWORD error;
  };
  // The share table's link to the unit's folder.
  const std::string linked = WinRoot() + "/unc/127.0.0.2/Studio HD";
  // Two kinds of refusal are kept apart. A well-formed path with an unknown host or share gives
  // ERROR_PATH_NOT_FOUND. A "..", a line break, a missing share name or a path that is not a
  // network path gives ERROR_BAD_PATHNAME. The row with a/../../b shows that ".." is also found
  // between forward slashes.
  const Case cases[] = {
      {R"(\\127.0.0.2\Studio HD)", linked, 0},
      {R"(\\127.0.0.2\studio hd\My Documents\di\)", linked + "/My Documents/di/", 0},
      {R"(\\127.0.0.2\Studio HD\\My Documents\di\\x.zip)", linked + "/My Documents/di/x.zip", 0},
      {R"(\\127.0.0.3\Studio HD)", "", win::ERROR_PATH_NOT_FOUND},
      {R"(\\127.0.0.2\Other HD)", "", win::ERROR_PATH_NOT_FOUND},
      {R"(\\127.0.0.2\Studio HD\..\..\etc)", "", win::ERROR_BAD_PATHNAME},
      {R"(\\127.0.0.2\..\unc)", "", win::ERROR_BAD_PATHNAME},
      {R"(\\..\127.0.0.2\Studio HD)", "", win::ERROR_BAD_PATHNAME},
      {R"(\\127.0.0.2\Studio HD\a/../../b)", "", win::ERROR_BAD_PATHNAME},
      {"\\\\127.0.0.2\\Studio HD\\a\nb", "", win::ERROR_BAD_PATHNAME},
      {R"(\\127.0.0.2)", "", win::ERROR_BAD_PATHNAME},
      {"/local/path", "", win::ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that an error code left by the row before cannot satisfy the check.
    win::SetLastError(0);
    EXPECT_EQ(win::UncToLocalPath(c.unc), c.local) << c.unc;
    if (c.local.empty()) {
      EXPECT_EQ(win::GetLastError(), c.error) << c.unc;
    }
  }
}

// A second registration under another spelling moves the existing link to the new folder, and the
// link keeps its first spelling. A real directory standing where the link would go is left alone
// and the call fails.
TEST_F(UncTest, RegisteringReplacesALinkButNeverAFolder) {
  const std::string other = WinRoot() + "/other-disk";
  fs::create_directories(other);
  ASSERT_TRUE(win::RegisterUncShare("127.0.0.2", "STUDIO HD", other));
  EXPECT_EQ(win::UncToLocalPath(R"(\\127.0.0.2\Studio HD)"), WinRoot() + "/unc/127.0.0.2/Studio HD");
  // The returned text is the same for the old and the new target, so only following the link shows
  // that it now leads to other-disk.
  EXPECT_TRUE(fs::equivalent(win::UncToLocalPath(R"(\\127.0.0.2\Studio HD)"), other));

  // Differs from the name registered below only in case, so the clash must be found without regard
  // to case.
  fs::create_directories(WinRoot() + "/unc/127.0.0.4/Real");
  EXPECT_FALSE(win::RegisterUncShare("127.0.0.4", "real", other));
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(win::RegisterUncShare("../x", "share", other));
  EXPECT_FALSE(win::RegisterUncShare("host", "share", WinRoot() + "/missing"));
}

// Adds a source file holding "new" and a scripted prompt to the share of the base fixture.
class ShellCopyTest : public UncTest {
 protected:
  void SetUp() override {
    UncTest::SetUp();
    // Scripted answers and the prompt history outlive a single test, so they are cleared both
    // before and after each one.
    win::prompts::Reset();
    source_ = WinRoot() + "/pc/abc.zip";
    ASSERT_TRUE(WriteFile(source_, "new"));
  }
  void TearDown() override { win::prompts::Reset(); }
  // Runs one FO_COPY and leaves the outcome in op_. Clearing op_ first drops the aborted flag of
  // an earlier call. After the return only result fields such as fAnyOperationsAborted may be
  // read, since pFrom and pTo point into strings local to this call.
  int Copy(const std::string& from, const std::string& to, win::FILEOP_FLAGS flags) {
    const std::string fromList = List(from);
    const std::string toList = List(to);
    op_ = {};
    op_.wFunc = win::FO_COPY;
    op_.pFrom = fromList.c_str();
    op_.pTo = toList.c_str();
    op_.fFlags = flags;
    return win::SHFileOperation(&op_);
  }
  std::string source_;
  win::SHFILEOPSTRUCT op_{};
};

TEST_F(ShellCopyTest, CopiesIntoFoldersOrOntoNames) {
  constexpr win::FILEOP_FLAGS quiet = win::FOF_NOCONFIRMATION | win::FOF_NOCONFIRMMKDIR;
  // A trailing separator names a folder, created when missing.
  EXPECT_EQ(Copy(source_, R"(\\127.0.0.2\Studio HD\My Documents\new\)", quiet), 0);
  EXPECT_EQ(ReadFile(share_ + "/My Documents/new/abc.zip"), "new");
  // An existing folder without the separator also receives the file under its name.
  EXPECT_EQ(Copy(source_, share_ + "/My Documents/di", quiet), 0);
  EXPECT_EQ(ReadFile(share_ + "/My Documents/di/abc.zip"), "new");
  // Otherwise the destination is the file's new name.
  EXPECT_EQ(Copy(source_, R"(\\127.0.0.2\Studio HD\My Documents\di\renamed.xml)", quiet), 0);
  EXPECT_EQ(ReadFile(share_ + "/My Documents/di/renamed.xml"), "new");
  // "*" copies every entry of a folder, folders with their contents.
  ASSERT_TRUE(WriteFile(WinRoot() + "/pc/sub/inner.txt", "inner"));
  // The "*" stands for the entries of pc, so abc.zip and sub land directly in all, with no pc
  // folder between.
  EXPECT_EQ(Copy(WinRoot() + "/pc/*", share_ + "/all/", quiet), 0);
  EXPECT_EQ(ReadFile(share_ + "/all/abc.zip"), "new");
  EXPECT_EQ(ReadFile(share_ + "/all/sub/inner.txt"), "inner");
  // With both flags set no question may be recorded, neither about replacing a file nor about
  // making a folder.
  EXPECT_TRUE(win::prompts::History().empty());
  // No temporary file is left beside the copies.
  for (const auto& entry : fs::directory_iterator(share_ + "/My Documents/di"))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// The source holds "new" and the target "old", so the content afterwards tells whether the copy
// took place.
TEST_F(ShellCopyTest, QuestionsDecideReplaceSkipAndStop) {
  const std::string target = share_ + "/My Documents/di/abc.zip";
  const std::string folder = R"(\\127.0.0.2\Studio HD\My Documents\di\)";
  struct Case {
    int answer;
    int result;
    bool aborted;
    const char* content;
  };
  // No skips the file and still counts as success, with nothing aborted. Cancel also keeps the old
  // file, but returns ERROR_CANCELLED and sets the aborted flag.
  const Case cases[] = {
      {win::IDYES, 0, false, "new"},
      {win::IDNO, 0, false, "old"},
      {win::IDCANCEL, static_cast<int>(win::ERROR_CANCELLED), true, "old"},
  };
  for (const Case& c : cases) {
    // Written again for each answer, because the Yes row leaves "new" behind.
    ASSERT_TRUE(WriteFile(target, "old"));
    win::prompts::Reset();
    win::prompts::ScriptAnswers({c.answer});
    // FOF_NOCONFIRMATION is left out here, so the replace question is asked.
    EXPECT_EQ(Copy(source_, folder, win::FOF_NOCONFIRMMKDIR), c.result) << c.answer;
    EXPECT_EQ(op_.fAnyOperationsAborted != 0, c.aborted) << c.answer;
    EXPECT_EQ(ReadFile(target), c.content) << c.answer;
    ASSERT_EQ(win::prompts::History().size(), 1u);
    EXPECT_EQ(win::prompts::History()[0].caption, "Confirm File Replace");
  }
  // Without the question an existing file is replaced.
  ASSERT_TRUE(WriteFile(target, "old"));
  win::prompts::Reset();
  EXPECT_EQ(Copy(source_, folder, win::FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_TRUE(win::prompts::History().empty());
}

// FOF_NOCONFIRMATION silences the replace question but not the one about creating a folder; that
// takes FOF_NOCONFIRMMKDIR, which is not passed here.
TEST_F(ShellCopyTest, AMissingFolderIsCreatedOnlyWhenTheAnswerIsYes) {
  const std::string folder = R"(\\127.0.0.2\Studio HD\fixers\)";
  // Unattended, the question takes No: nothing is created and the copy stops.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Copy(source_, folder, win::FOF_NOCONFIRMATION), static_cast<int>(win::ERROR_CANCELLED));
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(op_.fAnyOperationsAborted);
  EXPECT_FALSE(fs::exists(share_ + "/fixers"));
  ASSERT_EQ(win::prompts::History().size(), 1u);
  EXPECT_EQ(win::prompts::History()[0].caption, "Confirm Folder Create");

  // The same call now finds a scripted Yes, makes the folder and copies the file into it.
  win::prompts::ScriptAnswers({win::IDYES});
  EXPECT_EQ(Copy(source_, folder, win::FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(ReadFile(share_ + "/fixers/abc.zip"), "new");
}

TEST_F(ShellCopyTest, FailuresAnswerTheirCodeWithErrnoSet) {
  constexpr win::FILEOP_FLAGS quiet = win::FOF_NOCONFIRMATION | win::FOF_NOCONFIRMMKDIR;
  struct Case {
    std::string from;
    std::string to;
    int result;
    int err;
  };
  // Both not-found codes go with ENOENT, while the bad path name and the copy into itself go with
  // EINVAL.
  const Case cases[] = {
      {WinRoot() + "/pc/missing.zip", share_ + "/", static_cast<int>(win::ERROR_FILE_NOT_FOUND), ENOENT},
      {source_, R"(\\127.0.0.9\Studio HD\)", static_cast<int>(win::ERROR_PATH_NOT_FOUND), ENOENT},
      {source_, R"(\\127.0.0.2\Studio HD\..\..\)", static_cast<int>(win::ERROR_BAD_PATHNAME), EINVAL},
      // A folder copied into itself would never end.
      {WinRoot() + "/pc", WinRoot() + "/pc/inside/", static_cast<int>(win::ERROR_INVALID_PARAMETER), EINVAL},
  };
  for (const Case& c : cases) {
    // Successful calls need not reset errno, so it starts from 0 for each row.
    errno = 0;
    EXPECT_EQ(Copy(c.from, c.to, quiet), c.result) << c.from << " -> " << c.to;
    EXPECT_EQ(errno, c.err) << c.from << " -> " << c.to;
    // A failure is not a cancellation, so the aborted flag stays clear.
    EXPECT_FALSE(op_.fAnyOperationsAborted);
  }
  op_ = {};
  op_.wFunc = win::FO_DELETE;
  // The written \0 and the one the compiler adds to a literal together end the list, as List does
  // for the other calls.
  op_.pFrom = "x\0";
  op_.pTo = "y\0";
  EXPECT_EQ(win::SHFileOperation(&op_), static_cast<int>(win::ERROR_NOT_SUPPORTED));
}

}  // namespace
