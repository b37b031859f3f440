// The drive launcher with the stand-in file manager, and copying onto a unit's share.
#include "win/prompt.h"
#include "win/testing/prompts.h"
#include "win/unc.h"
#include "win/window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include "DiskSharing.h"
#include "FindAndRaiseWindow.h"
#include "MainFrame.h"
#include "NiceCopy.h"
#include "PlatformPrompts.h"
#include "Prompts.h"
#include "support/LogTextRecorder.h"
#include "support/ProgramsOnPath.h"
#include "support/WxTestSupport.h"
#include "test_support.h"

// Last: Xlib's macros (None, Status, ...) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace pelremote;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A unit of version 1.8 whose share "<name> HD" is a folder of the test.
PelorinDescription ShareUnit(const wxString& host, std::string* folder) {
  *folder = testsupport::WinRoot() + "/unit-" + host.ToStdString();
  fs::create_directories(*folder + "/My Documents/di");
  EXPECT_TRUE(win::RegisterUncShare(host.ToStdString(), "Studio HD", *folder));
  PelorinDescription unit(1, "Studio", host);
  unit.SetInfo("1.8.20090115", "Pelorin");
  return unit;
}

class NiceCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remotetest::StartConsoleToolkit();
    win::prompts::Reset();
    saved_ = Prompts::Current();
    Prompts::Current().chooseFolder = [this](wxWindow*, const wxString& message, const wxString& start) {
      asked_.push_back(message + "|" + start);
      return chosen_;
    };
    previous_ = wxLog::SetActiveTarget(&log_);
    unit_ = ShareUnit("127.0.13.1", &share_);
    zip_ = testsupport::WinRoot() + "/pc/abc.zip";
    xml_ = testsupport::WinRoot() + "/pc/ihlp42.xml";
    ASSERT_TRUE(testsupport::WriteFile(zip_, "zip"));
    ASSERT_TRUE(testsupport::WriteFile(xml_, "xml"));
  }
  void TearDown() override {
    wxLog::SetActiveTarget(previous_);
    Prompts::Current() = saved_;
    win::prompts::Reset();
  }

  Prompts saved_;
  std::vector<wxString> asked_;
  wxString chosen_;
  remotetest::LogTextRecorder log_;
  wxLog* previous_ = nullptr;
  PelorinDescription unit_;
  std::string share_, zip_, xml_;
};

TEST_F(NiceCopyTest, FilesLandInTheSharesFolder) {
  EXPECT_EQ(NiceCopy::Destination(unit_, "My Documents\\di"), "\\\\127.0.13.1\\Studio HD\\My Documents\\di\\");
  NiceCopy copier(nullptr);
  EXPECT_EQ(copier.Copy(unit_, zip_, "My Documents\\di", false, false, false), 0);
  EXPECT_EQ(testsupport::ReadFile(share_ + "/My Documents/di/abc.zip"), "zip");
  // An install-data document keeps its base name; a missing folder is made without asking.
  EXPECT_EQ(copier.Copy(unit_, xml_, "My Documents\\new", false, false, false), 0);
  EXPECT_EQ(testsupport::ReadFile(share_ + "/My Documents/new/ihlp42.xml"), "xml");
  EXPECT_TRUE(win::prompts::History().empty());
  EXPECT_TRUE(log_.texts.empty());
}

TEST_F(NiceCopyTest, TheFolderChooserStartsAtTheShareAndMayBeCancelled) {
  NiceCopy copier(nullptr);
  EXPECT_EQ(copier.Copy(unit_, zip_, "My Documents\\di", false, true, false), -1);
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0], "Please choose the directory to copy '" + zip_ + "' into|" + testsupport::WinRoot() +
                           "/unc/127.0.13.1/Studio HD/My Documents/di/");
  EXPECT_TRUE(log_.texts.empty());

  // A chosen folder comes without a trailing separator: the document's name is joined to it.
  fs::create_directories(share_ + "/chosen");
  chosen_ = share_ + "/chosen";
  EXPECT_EQ(copier.Copy(unit_, xml_, "My Documents\\di", false, true, false), 0);
  EXPECT_EQ(testsupport::ReadFile(share_ + "/chosen/ihlp42.xml"), "xml");
  EXPECT_EQ(copier.Copy(unit_, zip_, "My Documents\\di", false, true, false), 0);
  EXPECT_EQ(testsupport::ReadFile(share_ + "/chosen/abc.zip"), "zip");
}

// A copy stopped in a question is no success (the file is not there), and no failure
// to report either.
TEST_F(NiceCopyTest, QuestionsAreAskedOnlyWhenWantedAndAStopIsNeitherSuccessNorReported) {
  const std::string target = share_ + "/My Documents/di/abc.zip";
  ASSERT_TRUE(testsupport::WriteFile(target, "old"));
  NiceCopy copier(nullptr);
  win::prompts::ScriptAnswers({win::IDCANCEL});
  EXPECT_EQ(copier.Copy(unit_, zip_, "My Documents\\di", true, false, false), -1);
  EXPECT_EQ(testsupport::ReadFile(target), "old");
  ASSERT_EQ(win::prompts::History().size(), 1u);
  EXPECT_EQ(win::prompts::History()[0].caption, "Confirm File Replace");

  // Folder creation asked and declined.
  win::prompts::ScriptAnswers({win::IDNO});
  EXPECT_EQ(copier.Copy(unit_, zip_, "fixers", false, false, true), -1);
  EXPECT_FALSE(fs::exists(share_ + "/fixers"));
  EXPECT_EQ(win::prompts::History().size(), 2u);
  EXPECT_TRUE(log_.texts.empty());
}

TEST_F(NiceCopyTest, AFailedCopyIsReportedWithTheSystemsReason) {
  NiceCopy copier(nullptr);
  struct Case {
    PelorinDescription unit;
    std::string source;
  };
  PelorinDescription stranger(2, "Ghost", "127.0.13.9");
  stranger.SetInfo("1.8.20090115", "Pelorin");
  const Case cases[] = {
      {unit_, testsupport::WinRoot() + "/pc/missing.zip"},
      {stranger, zip_},
  };
  for (const Case& c : cases) {
    log_.texts.clear();
    EXPECT_EQ(copier.Copy(c.unit, c.source, "My Documents\\di", false, false, false), -1) << c.source;
    ASSERT_EQ(log_.texts.size(), 1u) << c.source;
    EXPECT_EQ(log_.texts[0], "Cannot copy file to pelorin (error 2: No such file or directory)");
  }
}

// The shell's questions come to the program's own dialogs, over the main window, and
// the answer given there is the one the copy follows.
class CopyQuestionTest : public NiceCopyTest {
 protected:
  void SetUp() override {
    if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
    NiceCopyTest::SetUp();
    InstallPlatformPrompts();
    frame_ = new MainFrame(nullptr, ID_FRAME, "Oramel Remote Control");
  }
  void TearDown() override {
    RemovePlatformPrompts();
    if (frame_) frame_->Destroy();
    remotetest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 5s);
    NiceCopyTest::TearDown();
  }
  MainFrame* frame_ = nullptr;
};

TEST_F(CopyQuestionTest, ShellQuestionsAreTheProgramsDialogsOverTheMainWindow) {
  const std::string replaced = share_ + "/My Documents/di/abc.zip";
  struct Case {
    const char* what;
    const char* folder;
    bool confirmOverwrite;
    int answer;
    const char* caption;
    long style;
    int result;
    const char* file;
    const char* content;  // null: no file
  };
  const Case cases[] = {
      {"replace: yes", "My Documents\\di", true, wxID_YES, "Confirm File Replace", wxYES_NO | wxCANCEL | wxICON_WARNING,
       0, "/My Documents/di/abc.zip", "zip"},
      {"replace: no keeps the file there", "My Documents\\di", true, wxID_NO, "Confirm File Replace",
       wxYES_NO | wxCANCEL | wxICON_WARNING, 0, "/My Documents/di/abc.zip", "old"},
      {"replace: cancel stops", "My Documents\\di", true, wxID_CANCEL, "Confirm File Replace",
       wxYES_NO | wxCANCEL | wxICON_WARNING, -1, "/My Documents/di/abc.zip", "old"},
      {"create folder: no stops", "fixers", false, wxID_NO, "Confirm Folder Create", wxYES_NO | wxICON_QUESTION, -1,
       "/fixers/abc.zip", nullptr},
      {"create folder: yes", "fixers", false, wxID_YES, "Confirm Folder Create", wxYES_NO | wxICON_QUESTION, 0,
       "/fixers/abc.zip", "zip"},
  };
  NiceCopy copier(frame_);
  for (const Case& c : cases) {
    ASSERT_TRUE(testsupport::WriteFile(replaced, "old"));
    std::vector<MessageRequest> asked;
    Prompts::Current().message = [&](const MessageRequest& request) {
      asked.push_back(request);
      return c.answer;
    };
    EXPECT_EQ(copier.Copy(unit_, zip_, c.folder, c.confirmOverwrite, false, !c.confirmOverwrite), c.result) << c.what;
    ASSERT_EQ(asked.size(), 1u) << c.what;
    EXPECT_EQ(asked[0].parent, frame_) << c.what;
    EXPECT_EQ(asked[0].caption, c.caption) << c.what;
    EXPECT_EQ(asked[0].style, c.style) << c.what;
    const std::string file = share_ + c.file;
    if (c.content)
      EXPECT_EQ(testsupport::ReadFile(file), c.content) << c.what;
    else
      EXPECT_FALSE(fs::exists(file)) << c.what;
    EXPECT_TRUE(log_.texts.empty()) << c.what;
  }
  // The owner handle lived for the copy only.
  const auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), std::size(cases));
  EXPECT_NE(shown[0].owner, nullptr);
  EXPECT_FALSE(win::IsWindow(shown[0].owner));
}

// A window of this test process: its owning program is the test, not the file manager.
class OwnWindow {
 public:
  explicit OwnWindow(const std::string& title) : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 100, 50, 0, 0, 0);
    XStoreName(display_, window_, title.c_str());
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~OwnWindow() {
    if (display_) XCloseDisplay(display_);
  }

 private:
  Display* display_;
  Window window_ = 0;
};

class DriveWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
    setenv("PELREMOTE_FAKE_OPENER_LIFETIME", "30", 1);
    record_ = testsupport::WinRoot() + "/fake_opener.txt";
  }
  void TearDown() override {
    // The file manager's window goes with the case.
    if (windowProcess_ > 0) {
      ::kill(static_cast<pid_t>(windowProcess_), SIGKILL);
      testsupport::WaitUntil([&] { return !fs::exists("/proc/" + std::to_string(windowProcess_)); },
                             std::chrono::seconds(10));
    }
    unsetenv("PELREMOTE_FAKE_OPENER_MODE");
    unsetenv("PELREMOTE_FAKE_OPENER_EXIT");
  }
  std::string WaitForRecord() {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      if (fs::exists(record_)) {
        const std::string record = testsupport::ReadFile(record_);
        windowProcess_ = Field(record, "child");
        return record;
      }
      std::this_thread::sleep_for(20ms);
    }
    return {};
  }
  static long Field(const std::string& record, const std::string& name) {
    const auto at = record.find(name + "=");
    return at == std::string::npos ? 0 : std::stol(record.substr(at + name.size() + 1));
  }
  std::string record_;
  long windowProcess_ = 0;
};

// Show Drive hands the share to the desktop's opener as an smb:// address: xdg-open, or
// gio's "open" where only gio is there. The window the file manager then shows is raised
// by the next Show Drive, which starts nothing.
TEST_F(DriveWindowTest, ShowDriveHandsTheShareToTheDesktopsOpenerAndThenRaisesItsWindow) {
  const struct {
    const char* opener;
    const char* record;
  } cases[] = {
      {"xdg-open", "program=xdg-open\narg=smb://127.0.13.2/Studio%20HD\n"},
      {"gio", "program=gio\narg=open\narg=smb://127.0.13.2/Studio%20HD\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener);
    const remotetest::ProgramsOnPath openers({{c.opener, "pelremote-fake-opener"}});
    std::string share;
    const PelorinDescription unit = ShareUnit("127.0.13.2", &share);
    ASSERT_TRUE(testsupport::WriteFile(share + "/song.wav", "riff"));
    DiskSharing drive(nullptr);
    ASSERT_EQ(drive.Open(unit), 1);
    const std::string record = WaitForRecord();
    EXPECT_EQ(record.rfind(c.record, 0), 0u) << record;
    EXPECT_NE(record.find("entry=song.wav\n"), std::string::npos) << record;
    EXPECT_TRUE(remotetest::PumpUntil([&] { return drive.IsPending() == 0; }, 10s));
    EXPECT_TRUE(
        remotetest::PumpUntil([&] { return FindAndRaiseWindow("Studio HD on 127.0.13.2", false, false); }, 10s));
    // The opener ended once it had handed the share over, and has been reaped.
    const long opener = Field(record, "pid");
    EXPECT_TRUE(remotetest::PumpUntil([&] { return !fs::exists("/proc/" + std::to_string(opener)); }, 10s));

    // The window is up: a second Show Drive raises it and starts nothing.
    fs::remove(record_);
    EXPECT_EQ(drive.Open(unit), 0);
    EXPECT_EQ(drive.IsPending(), 0);
    // Quotes and case do not matter; both the host and the drive name must be in the title.
    EXPECT_TRUE(FindAndRaiseWindow("127.0.13.2\\\"STUDIO hd", false, true));
    EXPECT_FALSE(FindAndRaiseWindow("127.0.13.3\\\"Studio HD", false, true));
    EXPECT_FALSE(fs::exists(record_));
    TearDown();
    windowProcess_ = 0;
  }
}

TEST_F(DriveWindowTest, AWindowOfThisProgramIsNotTheFileManagers) {
  OwnWindow other("Studio HD on 127.0.13.4");
  EXPECT_TRUE(FindAndRaiseWindow("Studio HD on 127.0.13.4", false, false));
  EXPECT_FALSE(FindAndRaiseWindow("127.0.13.4\\\"Studio HD", false, true));
}

// The opener's end says how it went: handed over (0), or not, with its status.
TEST_F(DriveWindowTest, TheOpenersStatusEndsTheWait) {
  const struct {
    const char* status;
    int pending;
    const char* failure;
  } cases[] = {{"0", 0, ""}, {"4", 2, "xdg-open ended with status 4"}};
  const remotetest::ProgramsOnPath openers({{"xdg-open", "pelremote-fake-opener"}});
  setenv("PELREMOTE_FAKE_OPENER_MODE", "never", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    setenv("PELREMOTE_FAKE_OPENER_EXIT", c.status, 1);
    fs::remove(record_);
    std::string share;
    const PelorinDescription unit = ShareUnit("127.0.13.5", &share);
    DiskSharing drive(nullptr);
    ASSERT_EQ(drive.Open(unit), 1);
    const std::string record = WaitForRecord();
    ASSERT_FALSE(record.empty());
    int state = 1;
    EXPECT_TRUE(remotetest::PumpUntil(
        [&] {
          // Asked until it answers other than 1: that answer is given once.
          if (state == 1) state = drive.IsPending();
          return state != 1;
        },
        10s));
    EXPECT_EQ(state, c.pending) << record;
    // The opener has been reaped: nothing of it is left.
    const long opener = Field(record, "pid");
    EXPECT_TRUE(remotetest::PumpUntil([&] { return !fs::exists("/proc/" + std::to_string(opener)); }, 10s));
    if (c.pending == 0) {
      EXPECT_TRUE(drive.Failure().empty()) << drive.Failure();
    } else {
      EXPECT_TRUE(drive.Failure().Contains(c.failure)) << drive.Failure();
      EXPECT_TRUE(drive.Failure().Contains("smb://127.0.13.5/Studio HD")) << drive.Failure();
    }
    EXPECT_EQ(drive.IsPending(), 0);
  }
}

}  // namespace
