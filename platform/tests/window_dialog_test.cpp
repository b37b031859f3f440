// File and folder choosers answer from the script headless, and cancel without one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "win/dialogs.h"
#include "win/message.h"
#include "win/testing/headless.h"
#include "window_test_support.h"

using namespace win;
using window_tests::HeadlessWindows;

namespace {

class Choosers : public HeadlessWindows {
 protected:
  // The base class sets up the headless windows first; then scripted answers and history are
  // cleared, so a test that scripts nothing gets a cancel and history counts start from zero.
  void SetUp() override {
    HeadlessWindows::SetUp();
    headless::ResetChoosers();
  }
};

TEST_F(Choosers, OpenFileTakesTheScriptedPathAndChecksExistence) {
  // TMPDIR must be set, because a std::string cannot be built from a null pointer.
  std::string dir = getenv("TMPDIR");
  std::string file = dir + "/song.mid";
  std::ofstream(file) << "x";
  // Each chooser takes the next answer. The four calls below therefore meet an existing file, a
  // missing one, an empty answer and an exhausted script, in that order.
  headless::ScriptChooserAnswers({file, dir + "/missing.mid", ""});
  // What the buffer holds on entry is the name the chooser starts from, and the history reports it
  // as initial; on success the answer replaces it.
  char buffer[MAX_PATH] = "start.mid";
  char title[64];
  OPENFILENAME ofn{};
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.Flags = OFN_FILEMUSTEXIST;
  ofn.lpstrTitle = "Pick";
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(buffer), file);
  EXPECT_STREQ(title, "song.mid");
  // nFileExtension is an offset into the buffer, to the character after the dot, so reading from
  // there gives "mid".
  EXPECT_EQ(std::string(buffer + ofn.nFileExtension), "mid");
  EXPECT_FALSE(GetOpenFileName(&ofn)) << "must exist";
  EXPECT_FALSE(GetOpenFileName(&ofn)) << "empty answer cancels";
  EXPECT_FALSE(GetOpenFileName(&ofn)) << "no script cancels";
  auto history = headless::ChooserHistory();
  // Cancelled and refused choosers are recorded too, hence four entries for one success.
  ASSERT_EQ(history.size(), 4u);
  EXPECT_EQ(history[0].title, "Pick");
  EXPECT_EQ(history[0].initial, "start.mid");
}

TEST_F(Choosers, TheHistoryKeepsOnlyTheLatestChoosers) {
  // Two more than the history keeps, so choosers 0 and 1 must drop out and "chooser 2" becomes the
  // oldest.
  const std::size_t shown = ::win::testing::kShownHistoryLimit + 2;
  char buffer[MAX_PATH] = "";
  OPENFILENAME ofn{};
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  ::testing::internal::CaptureStderr();
  for (std::size_t i = 0; i < shown; ++i) {
    const std::string title = "chooser " + std::to_string(i);
    // The title lives for one pass of the loop only, so the history must keep its own text for the
    // checks after it.
    ofn.lpstrTitle = title.c_str();
    GetOpenFileName(&ofn);
  }
  ::testing::internal::GetCapturedStderr();
  const auto history = headless::ChooserHistory();
  ASSERT_EQ(history.size(), ::win::testing::kShownHistoryLimit);
  EXPECT_EQ(history.front().title, "chooser 2");
  EXPECT_EQ(history.back().title, "chooser " + std::to_string(shown - 1));
}

TEST_F(Choosers, SaveRefusesAPathThatDoesNotFit) {
  headless::ScriptChooserAnswers({"/a/very/long/path/name.txt"});
  // The scripted path is 26 characters long and the buffer takes seven and a NUL. The call must
  // fail and leave the buffer empty, with no cut-off path that could be mistaken for an answer.
  char buffer[8] = "";
  OPENFILENAME ofn{};
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_STREQ(buffer, "");
}

// What a hook heard: each folder as CDM_GETFOLDERPATH gave it, and what a buffer one byte
// short answered.
struct HookLog {
  std::vector<std::string> folders;
  std::vector<LRESULT> shortAnswers;
};

// Reacts only to the folder-change notice and returns 0 for everything. It finds its log through
// lCustData, so the test must put a HookLog there that lives until the chooser returns.
UINT_PTR RecordFolders(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY) return 0;
  auto* notify = reinterpret_cast<OFNOTIFY*>(lParam);
  if (notify->hdr.code != CDN_FOLDERCHANGE) return 0;
  auto* log = reinterpret_cast<HookLog*>(notify->lpOFN->lCustData);
  char folder[MAX_PATH] = {};
  // The request goes to the parent, because the hook is handed a child of the chooser. The answer
  // is the size needed with the NUL: "/opt" needs 5, so the second request offers 4 and must get
  // -1.
  const LRESULT need = SendMessage(GetParent(dialog), CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  // Stored before the second request, which is given the same buffer.
  log->folders.push_back(folder);
  log->shortAnswers.push_back(SendMessage(GetParent(dialog), CDM_GETFOLDERPATH, static_cast<WPARAM>(need - 1),
                                          reinterpret_cast<LPARAM>(folder)));
  return 0;
}

TEST_F(Choosers, AHookHearsEveryFolderTheUserGoesTo) {
  // The start folder "/opt" and the answer's own folder "/var" are heard as well as these visits,
  // while the repeated "/usr" is heard once because the folder did not change.
  headless::ScriptChooserFolderVisits({"/usr", "/usr", "/etc"});
  headless::ScriptChooserAnswers({"/var/song.mid"});
  char buffer[MAX_PATH] = "";
  HookLog log;
  OPENFILENAME ofn{};
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = sizeof buffer;
  ofn.lpstrInitialDir = "/opt";
  ofn.Flags = OFN_ENABLEHOOK;
  ofn.lpfnHook = reinterpret_cast<void*>(&RecordFolders);
  ofn.lCustData = reinterpret_cast<LPARAM>(&log);
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(log.folders, (std::vector<std::string>{"/opt", "/usr", "/etc", "/var"}));
  EXPECT_EQ(log.shortAnswers, (std::vector<LRESULT>{-1, -1, -1, -1}));
  // Without the flag the hook is not called.
  ofn.Flags = 0;
  // A hook that still ran would at least hear the start folder and the answer's folder, so an
  // unchanged count of four shows that the flag decides.
  headless::ScriptChooserAnswers({"/var/song.mid"});
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(log.folders.size(), 4u);
}

TEST_F(Choosers, FolderChooserGivesAPathThroughTheItemList) {
  std::string dir = getenv("TMPDIR");
  headless::ScriptChooserAnswers({dir});
  char display[MAX_PATH];
  BROWSEINFO info{};
  info.pszDisplayName = display;
  info.lpszTitle = "Folder";
  // The caller owns the returned list and frees it with CoTaskMemFree. It is not a path itself;
  // SHGetPathFromIDList turns it into one.
  PIDLIST_ABSOLUTE list = SHBrowseForFolder(&info);
  ASSERT_NE(list, nullptr);
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetPathFromIDList(list, path));
  EXPECT_EQ(std::string(path), dir);
  // The display name is the last part of the chosen folder only, so this check relies on TMPDIR
  // ending in "tmp".
  EXPECT_STREQ(display, "tmp");
  CoTaskMemFree(list);
  EXPECT_EQ(SHBrowseForFolder(&info), nullptr) << "no script: cancel";
}

}  // namespace
