// Finding the CD/DVD drive that holds an installer, on the platform's drives.
// The platform's headers come first: the toolkit's headers define TRUE and FALSE as macros.
#include "win/clock.h"
#include "win/dialog_proc.h"
#include "win/hosted_window.h"
#include "win/registered_message.h"
#include "win/testing/autoplay.h"
#include "win/handle.h"
#include "win/net_share.h"
#include "win/testing/computer_name.h"
#include "win/testing/headless.h"
#include "win/testing/net_share.h"
#include "win/testing/prompts.h"
#include "win/testing/reset.h"
#include "win/testing/sleep_observer.h"
#include "win/testing/volumes.h"
#include "win/system_library.h"
#include "win/volume.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <wx/log.h>

#include "OpticalHandler.h"
#include "OwnerMark.h"
#include "PelorinDescription.h"
#include "testing/EjectTiming.h"
#include "support/WxTestSupport.h"
#include "test_support.h"

using namespace pelremote;
namespace fs = std::filesystem;

namespace {

class LogRecorder : public wxLog {
 public:
  std::vector<wxString> texts;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override {
    if (level <= wxLOG_Message) texts.push_back(text);
  }
};

// A prepared disc: a folder holding `files`.
std::string Disc(const std::string& name, const std::vector<std::string>& files) {
  const std::string folder = testsupport::WinRoot() + "/discs/" + name;
  fs::create_directories(folder);
  for (const std::string& file : files) {
    fs::create_directories(fs::path(folder + "/" + file).parent_path());
    std::ofstream(folder + "/" + file) << file;
  }
  return folder;
}

// The dialog's own procedure: answers one message of its own with 7.
constexpr win::UINT kOwnMessage = win::WM_USER + 5;
win::INT_PTR OwnDialogProc(win::HWND hwnd, win::UINT message, win::WPARAM, win::LPARAM) {
  if (message != kOwnMessage) return FALSE;
  win::SetWindowLongPtr(hwnd, win::DWLP_MSGRESULT, 7);
  return TRUE;
}

class OpticalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remotetest::StartConsoleToolkit();
    win::prompts::Reset();
    previous_ = wxLog::SetActiveTarget(&log_);
  }
  void TearDown() override {
    wxLog::SetActiveTarget(previous_);
    win::prompts::Reset();
    win::testing::ResetAll();
    pelremote::optical_testing::SetLockRetryInterval(pelremote::optical_testing::kDefaultLockRetryMs);
  }
  LogRecorder log_;
  wxLog* previous_ = nullptr;
  OpticalHandler handler_;
};

TEST_F(OpticalTest, FindDriveAnswersTheFirstCdDriveHoldingThePath) {
  struct Case {
    const char* name;
    std::vector<std::pair<char, win::UINT>> drives;
    std::vector<std::pair<char, std::string>> discs;  // letter, prepared disc
    bool listFails;
    const char* relative;
    char found;  // 0: empty answer
    const char* logged;
  };
  const std::string a = Disc("A", {"setup/setup.exe", "readme.txt"});
  const std::string b = Disc("B", {"data/b.bin"});
  const Case cases[] = {
      {"no drive list",
       {{'E', win::DRIVE_CDROM}},
       {{'E', a}},
       true,
       "setup\\setup.exe",
       0,
       "Cannot locate CD/DVD drive"},
      {"no cd drive", {{'C', win::DRIVE_FIXED}}, {}, false, "setup\\setup.exe", 0, "Cannot find a CD/DVD drive."},
      {"file on the second cd drive",
       {{'C', win::DRIVE_FIXED}, {'E', win::DRIVE_CDROM}, {'F', win::DRIVE_CDROM}},
       {{'E', b}, {'F', a}},
       false,
       "setup\\setup.exe",
       'F',
       nullptr},
      {"folder", {{'E', win::DRIVE_CDROM}}, {{'E', a}}, false, "setup", 'E', nullptr},
      {"forward slashes", {{'E', win::DRIVE_CDROM}}, {{'E', a}}, false, "setup/setup.exe", 'E', nullptr},
      {"first of two",
       {{'E', win::DRIVE_CDROM}, {'F', win::DRIVE_CDROM}},
       {{'E', a}, {'F', a}},
       false,
       "readme.txt",
       'E',
       nullptr},
      {"empty path", {{'E', win::DRIVE_CDROM}}, {{'E', a}}, false, "", 0, nullptr},
      {"no disc in", {{'E', win::DRIVE_CDROM}}, {}, false, "setup\\setup.exe", 0, nullptr},
      {"only on a hard disk",
       {{'C', win::DRIVE_FIXED}, {'E', win::DRIVE_CDROM}},
       {{'C', a}},
       false,
       "setup\\setup.exe",
       0,
       nullptr},
  };
  for (const Case& c : cases) {
    fs::remove_all(testsupport::WinRoot() + "/drives");
    fs::remove_all(testsupport::WinRoot() + "/volumes");
    for (const auto& [letter, type] : c.drives) win::testing::AddDrive(letter, type);
    for (const auto& [letter, contents] : c.discs) ASSERT_TRUE(win::testing::InsertDisc(letter, contents, "DISC"));
    win::testing::FailLogicalDriveStrings(c.listFails);
    log_.texts.clear();
    OpticalHandler handler;

    const wxString root = handler.FindDrive(c.relative);

    win::testing::FailLogicalDriveStrings(false);
    const std::string expected = c.found ? testsupport::WinRoot() + "/drives/" + c.found + "/" : "";
    EXPECT_EQ(root.utf8_string(), expected) << c.name;
    EXPECT_EQ(handler.HasDisc(), c.found != 0) << c.name;                // the disc root is remembered
    EXPECT_EQ(handler.GetDiscRoot().utf8_string(), expected) << c.name;  // only when found
    if (c.logged) {
      ASSERT_EQ(log_.texts.size(), 1u) << c.name;
      EXPECT_TRUE(log_.texts[0].StartsWith(c.logged)) << c.name << ": " << log_.texts[0];
    } else {
      EXPECT_TRUE(log_.texts.empty()) << c.name;
    }
  }
}

TEST_F(OpticalTest, OnlyPathsOnCdDrivesAreOptical) {
  const std::string cdrom = win::testing::AddDrive('E', win::DRIVE_CDROM);
  const std::string fixed = win::testing::AddDrive('C', win::DRIVE_FIXED);
  struct Case {
    std::string path;
    bool optical;
  };
  const Case cases[] = {
      {cdrom + "setup/setup.exe", true}, {cdrom, true},        {fixed + "setup/setup.exe", false},
      {"/tmp/setup.exe", false},         {"setup.exe", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(handler_.IsOnOpticalDrive(c.path), c.optical) << c.path;
  EXPECT_TRUE(handler_.Reserved1());
  EXPECT_TRUE(handler_.Reserved2());
}

// The disc timer asks again every few seconds: without a disc root the answer is a
// quiet false, never a message box.
TEST_F(OpticalTest, HasDiscFollowsTheDiscAndStaysQuietWithoutOne) {
  EXPECT_FALSE(handler_.HasDisc());
  EXPECT_TRUE(win::prompts::History().empty());
  EXPECT_TRUE(log_.texts.empty());

  win::testing::AddDrive('E', win::DRIVE_CDROM);
  ASSERT_TRUE(win::testing::InsertDisc('E', Disc("hidden", {".only-hidden"}), "DISC"));
  ASSERT_FALSE(handler_.FindDrive(".only-hidden").empty());
  EXPECT_TRUE(handler_.HasDisc());  // hidden entries count

  win::HANDLE volume = win::CreateFile(R"(\\.\E:)", win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                       nullptr, win::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(volume, win::INVALID_HANDLE_VALUE);
  ASSERT_TRUE(win::DeviceIoControl(volume, win::IOCTL_STORAGE_EJECT_MEDIA, nullptr, 0, nullptr, 0, nullptr, nullptr));
  win::CloseHandle(volume);
  EXPECT_FALSE(handler_.HasDisc());
}

// The share "PELORIN_REMOTE" as the system keeps it; an empty path when there is none.
struct ShareFacts {
  std::wstring path;
  std::wstring remark;
  win::DWORD type = 0;
  win::DWORD permissions = 0;
  win::DWORD maxUses = 0;
};

ShareFacts RemoteShare() {
  ShareFacts facts;
  win::BYTE* buffer = nullptr;
  if (win::NetShareGetInfo(nullptr, L"PELORIN_REMOTE", 2, &buffer) != win::NERR_Success) return facts;
  const auto* info = reinterpret_cast<const win::SHARE_INFO_2*>(buffer);
  facts = {info->shi2_path, info->shi2_remark, info->shi2_type, info->shi2_permissions, info->shi2_max_uses};
  win::NetApiBufferFree(buffer);
  return facts;
}

// A share "PELORIN_REMOTE" on `path`, as an earlier run would have left it.
void LeaveShare(const wchar_t* path, const wchar_t* remarkText = L"left over") {
  std::wstring name = L"PELORIN_REMOTE";
  std::wstring remark = remarkText;
  std::wstring device = path;
  win::SHARE_INFO_2 info{};
  info.shi2_netname = name.data();
  info.shi2_remark = remark.data();
  info.shi2_permissions = win::ACCESS_ALL;
  info.shi2_max_uses = win::SHI_USES_UNLIMITED;
  info.shi2_path = device.data();
  ASSERT_EQ(win::NetShareAdd(nullptr, 2, reinterpret_cast<const win::BYTE*>(&info), nullptr), win::NERR_Success);
}

TEST_F(OpticalTest, ShareMakesOrReusesTheShareOnTheDiscRoot) {
  struct Case {
    const char* name;
    const char* onDrive;      // the drive the shared path is on
    const wchar_t* leftOver;  // a share left by an earlier run, or none
    const wchar_t* leftRemark;
    bool shared;
    const wchar_t* path;  // the share's path afterwards; empty: no share
    std::wstring remark;
  };
  // The remark names this process, for another instance's start-up to see; a share of
  // that name left by anyone is made again under it.
  const std::wstring ours = OwnerMark::Append(OpticalHandler::kShareRemark).ToStdWstring();
  ASSERT_EQ(ours.rfind(L"Shared by PelorinRemote (process " + std::to_wstring(::getpid()) + L" started ", 0), 0u);
  // This process's id with another start time: a process of a run that ended had it.
  const std::wstring reused = L"Shared by PelorinRemote (process " + std::to_wstring(::getpid()) + L" started 1)";
  const Case cases[] = {
      {"cd drive", "E", nullptr, nullptr, true, L"E:\\", ours},
      {"hard disk", "C", nullptr, nullptr, false, L"", L""},
      {"left over on this drive", "E", L"E:\\", L"left over", true, L"E:\\", ours},
      {"left over on this drive, other case", "E", L"e:\\", L"left over", true, L"E:\\", ours},
      {"left over on another drive", "E", L"F:\\", L"left over", true, L"E:\\", ours},
      {"left over, hard disk", "C", L"F:\\", L"left over", false, L"F:\\", L"left over"},
      {"ours from a run that ended", "E", L"E:\\", L"Shared by PelorinRemote (process 999999999)", true, L"E:\\", ours},
      {"ours from an older version", "E", L"E:\\", L"Shared by PelorinRemote", true, L"E:\\", ours},
      {"ours, id reused", "E", L"E:\\", reused.c_str(), true, L"E:\\", ours},
  };
  const std::string disc = Disc("share", {"setup/setup.exe"});
  for (const Case& c : cases) {
    fs::remove_all(testsupport::WinRoot() + "/drives");
    fs::remove_all(testsupport::WinRoot() + "/volumes");
    win::NetShareDel(nullptr, L"PELORIN_REMOTE", 0);
    const std::string cdrom = win::testing::AddDrive('E', win::DRIVE_CDROM);
    const std::string fixed = win::testing::AddDrive('C', win::DRIVE_FIXED);
    ASSERT_TRUE(win::testing::InsertDisc('E', disc, "DISC"));
    if (c.leftOver) LeaveShare(c.leftOver, c.leftRemark);
    OpticalHandler handler;

    const bool shared = handler.Share((std::string(c.onDrive) == "E" ? cdrom : fixed) + "setup/setup.exe");

    EXPECT_EQ(shared, c.shared) << c.name;
    const ShareFacts share = RemoteShare();
    EXPECT_EQ(share.path, c.path) << c.name;
    EXPECT_EQ(share.remark, c.remark) << c.name;
    if (c.shared && !c.leftOver) {
      EXPECT_EQ(share.type, win::STYPE_DISKTREE) << c.name;
      EXPECT_EQ(share.permissions, 9u) << c.name;
      EXPECT_EQ(share.maxUses, 4u) << c.name;
    }
    EXPECT_EQ(handler.GetVolumeName(), c.shared ? "DISC" : "") << c.name;
    EXPECT_TRUE(log_.texts.empty()) << c.name;
  }
}

// The share never outlives the handler that made it; one it did not make stays.
TEST_F(OpticalTest, AHandlerThatGoesTakesItsShareWithIt) {
  const std::string cdrom = win::testing::AddDrive('E', win::DRIVE_CDROM);
  ASSERT_TRUE(win::testing::InsertDisc('E', Disc("gone", {"setup.exe"}), "DISC"));
  {
    OpticalHandler handler;
    ASSERT_TRUE(handler.Share(cdrom + "setup.exe"));
    ASSERT_EQ(RemoteShare().path, L"E:\\");
  }
  EXPECT_TRUE(RemoteShare().path.empty());

  LeaveShare(L"F:\\");
  { OpticalHandler handler; }
  EXPECT_EQ(RemoteShare().path, L"F:\\");
  EXPECT_TRUE(log_.texts.empty());
}

// Another running copy of the program: a child process that shares `drive` and holds the
// share until told to end; it ends as the program does, its handler taking its share.
class FirstCopy {
 public:
  explicit FirstCopy(const std::string& path) {
    if (::pipe(ready_) != 0 || ::pipe(end_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready_[0]);
      ::close(end_[1]);
      int status = 1;
      {
        OpticalHandler handler;
        const char shared = handler.Share(wxString::FromUTF8(path)) ? 1 : 0;
        char end = 0;
        if (::write(ready_[1], &shared, 1) == 1 && ::read(end_[0], &end, 1) >= 0 && shared && handler.IsShared())
          status = 0;  // its share was left alone while it ran
      }
      ::_exit(status);
    }
    ::close(ready_[1]);
    ::close(end_[0]);
    ready_[1] = end_[0] = -1;
  }
  ~FirstCopy() { End(); }
  // Waits until the copy has shared; false when it could not.
  bool Shared() {
    char shared = 0;
    return pid_ > 0 && ::read(ready_[0], &shared, 1) == 1 && shared == 1;
  }
  // Tells the copy to end and reaps it; true when its share stayed its own to the end.
  bool End() {
    if (pid_ <= 0) return false;
    ::close(end_[1]);
    ::close(ready_[0]);
    int status = 0;
    const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int ready_[2] = {-1, -1};
  int end_[2] = {-1, -1};
};

// A second copy sharing while the first's share is live is refused and touches nothing of
// it, even when it shared the same drive before (its remembered root then names the drive
// the first copy now shares) and when it ends before the first.
TEST_F(OpticalTest, ASecondCopyLeavesTheFirstCopysLiveShareAlone) {
  const struct {
    const char* name;
    char secondDrive;
    bool secondSharedBefore;
  } cases[] = {
      {"another drive", 'F', false},
      {"the same drive", 'E', false},
      {"the same drive, shared before", 'E', true},
  };
  const std::string cdrom = win::testing::AddDrive('E', win::DRIVE_CDROM);
  const std::string other = win::testing::AddDrive('F', win::DRIVE_CDROM);
  ASSERT_TRUE(win::testing::InsertDisc('E', Disc("first", {"setup.exe"}), "FIRST"));
  ASSERT_TRUE(win::testing::InsertDisc('F', Disc("second", {"setup.exe"}), "SECOND"));
  for (const auto& c : cases) {
    log_.texts.clear();
    std::optional<OpticalHandler> second(std::in_place);
    const std::string secondPath = (c.secondDrive == 'E' ? cdrom : other) + "setup.exe";
    if (c.secondSharedBefore) {
      ASSERT_TRUE(second->Share(wxString::FromUTF8(secondPath))) << c.name;
      ASSERT_TRUE(second->Unshare()) << c.name;
    }
    FirstCopy first(cdrom + "setup.exe");
    ASSERT_TRUE(first.Shared()) << c.name;
    const std::wstring firstRemark = RemoteShare().remark;
    EXPECT_NE(firstRemark.find(L"(process " + std::to_wstring(first.Pid()) + L" started "), std::wstring::npos);

    EXPECT_FALSE(second->Share(wxString::FromUTF8(secondPath))) << c.name;
    EXPECT_EQ(log_.texts, std::vector<wxString>{OpticalHandler::kAnotherCopySharing}) << c.name;
    EXPECT_FALSE(second->IsShared()) << c.name;
    EXPECT_FALSE(second->ShareInUse()) << c.name;
    EXPECT_TRUE(second->Unshare()) << c.name;
    second.reset();  // the second copy ends first
    EXPECT_EQ(RemoteShare().path, L"E:\\") << c.name;
    EXPECT_EQ(RemoteShare().remark, firstRemark) << c.name;

    EXPECT_TRUE(first.End()) << c.name;
    EXPECT_TRUE(RemoteShare().path.empty()) << c.name;  // the first copy took its own with it
  }
}

// The installation polls the share while the unit mounts it, then lets it go.
TEST_F(OpticalTest, ShareInUseAndUnshareFollowTheUnitsConnections) {
  const std::string cdrom = win::testing::AddDrive('E', win::DRIVE_CDROM);
  ASSERT_TRUE(win::testing::InsertDisc('E', Disc("use", {"setup.exe"}), "DISC"));
  EXPECT_FALSE(handler_.ShareInUse());
  EXPECT_TRUE(handler_.Unshare());  // nothing shared yet

  ASSERT_TRUE(handler_.Share(cdrom + "setup.exe"));
  EXPECT_TRUE(handler_.Share(cdrom));  // already shared
  EXPECT_FALSE(handler_.ShareInUse());
  ASSERT_EQ(win::testing::OpenShareConnection("PELORIN_REMOTE"), win::NERR_Success);
  EXPECT_TRUE(handler_.ShareInUse());
  ASSERT_EQ(win::testing::CloseShareConnection("PELORIN_REMOTE"), win::NERR_Success);
  EXPECT_FALSE(handler_.ShareInUse());

  EXPECT_TRUE(handler_.Unshare());
  EXPECT_TRUE(RemoteShare().path.empty());
  EXPECT_FALSE(handler_.ShareInUse());
  EXPECT_TRUE(handler_.Unshare());
  EXPECT_EQ(handler_.GetVolumeName(), "DISC");  // the root stays remembered
  EXPECT_TRUE(log_.texts.empty());

  // A disc taken out leaves a label that cannot be read.
  ASSERT_TRUE(handler_.Eject());
  EXPECT_EQ(handler_.GetVolumeName(), "");
  ASSERT_EQ(log_.texts.size(), 1u);
  EXPECT_TRUE(log_.texts[0].StartsWith("Cannot determine volume name")) << log_.texts[0];
}

TEST_F(OpticalTest, GetShareUncNamesThePcAsTheUnitReachesIt) {
  struct Case {
    win::DWORD windowsMajor;  // 0: the system as the program finds it
    const char* unitVersion;
    const char* path;  // below the drive root of E: or C:
    bool onShare;
    const char* unc;
    const char* rest;
  };
  // A chosen version stays for the rest of the case: those rows come last.
  const Case cases[] = {
      {0, "1.7.3", "E/setup/setup.exe", true, R"(\\STUDIO-PC\PELORIN_REMOTE)", "setup/setup.exe"},
      {0, "1.8.20090101", "E/setup.exe", true, R"(\\10.0.0.5\PELORIN_REMOTE)", "setup.exe"},
      {0, "2.0", "E/setup.exe", true, R"(\\10.0.0.5\PELORIN_REMOTE)", "setup.exe"},
      {0, "", "E/setup.exe", true, R"(\\10.0.0.5\PELORIN_REMOTE)", "setup.exe"},
      {0, "1.7.3", "C/setup.exe", false, R"(\\STUDIO-PC\PELORIN_REMOTE)", "untouched"},
      {6, "1.7.3", "E/setup.exe", true, R"(\\STUDIO-PC\PELORIN_REMOTE)", "setup.exe"},
      {5, "1.7.3", "E/setup.exe", true, R"(\\10.0.0.5\PELORIN_REMOTE)", "setup.exe"},
  };
  win::testing::AddDrive('C', win::DRIVE_FIXED);
  const std::string cdrom = win::testing::AddDrive('E', win::DRIVE_CDROM);
  ASSERT_TRUE(win::testing::InsertDisc('E', Disc("unc", {"setup.exe"}), "DISC"));
  ASSERT_TRUE(win::testing::SetComputerNameOverride("STUDIO-PC"));
  PelorinDescription unit(1, "Studio", "10.0.0.9");
  wxString unc = "untouched";
  wxString rest = "untouched";
  EXPECT_FALSE(handler_.GetShareUNC(&unc, &rest, unit, cdrom + "setup.exe", "10.0.0.5"));
  EXPECT_EQ(unc, "untouched");
  EXPECT_EQ(rest, "untouched");

  ASSERT_TRUE(handler_.Share(cdrom));
  for (const Case& c : cases) {
    if (c.windowsMajor) win::headless::SetReportedVersion(win::VER_PLATFORM_WIN32_NT, c.windowsMajor, 1);
    unit.SetInfo(c.unitVersion, "");
    unc = "untouched";
    rest = "untouched";
    const std::string path = testsupport::WinRoot() + "/drives/" + c.path;
    EXPECT_EQ(handler_.GetShareUNC(&unc, &rest, unit, path, "10.0.0.5"), c.onShare) << c.path << c.unitVersion;
    EXPECT_EQ(unc, c.unc) << c.windowsMajor << " " << c.unitVersion;
    EXPECT_EQ(rest, c.rest) << c.path;
  }
}

TEST_F(OpticalTest, EjectSucceedsOnlyWhenTheDiscComesOut) {
  struct Case {
    const char* name;
    bool share;
    int releasedAfterWaits;  // the unit lets go of the disc after this many waits; -1: never
    bool ejected;
    std::vector<std::string> steps;
  };
  const std::vector<std::string> refused(20, "lock refused");
  std::vector<std::string> lateSteps(3, "lock refused");
  lateSteps.insert(lateSteps.end(), {"lock", "dismount", "allow removal", "eject", "unlock"});
  const Case cases[] = {
      {"not shared", false, 0, false, {}},
      {"free disc", true, 0, true, {"lock", "dismount", "allow removal", "eject", "unlock"}},  // closing unlocks
      {"let go during the wait", true, 3, true, lateSteps},
      {"held throughout", true, -1, false, refused},
  };
  const std::string disc = Disc("eject", {"setup.exe"});
  pelremote::optical_testing::SetLockRetryInterval(1);
  for (const Case& c : cases) {
    fs::remove_all(testsupport::WinRoot() + "/drives");
    fs::remove_all(testsupport::WinRoot() + "/volumes");
    const std::string cdrom = win::testing::AddDrive('E', win::DRIVE_CDROM);
    ASSERT_TRUE(win::testing::InsertDisc('E', disc, "DISC"));
    OpticalHandler handler;
    if (c.share) {
      ASSERT_TRUE(handler.Share(cdrom));
    }
    win::testing::SetDiscInUse('E', c.releasedAfterWaits != 0);
    int waits = 0;
    win::testing::SetSleepObserver([&](win::DWORD ms) {
      EXPECT_EQ(ms, 1u);
      if (++waits == c.releasedAfterWaits) win::testing::SetDiscInUse('E', false);
    });

    EXPECT_EQ(handler.Eject(), c.ejected) << c.name;

    win::testing::SetSleepObserver({});
    win::testing::SetDiscInUse('E', false);
    EXPECT_EQ(win::testing::VolumeSteps('E'), c.steps) << c.name;
    EXPECT_EQ(fs::exists(cdrom + "setup.exe"), !c.ejected) << c.name;
  }
}

}  // namespace

TEST_F(OpticalTest, AutoPlayIsCancelledOnlyWhileSuppressed) {
  win::testing::AddDrive('E', win::DRIVE_CDROM);
  int toolkitWindow = 0;
  const win::HWND dialog = win::CreateHostedWindow(&toolkitWindow);
  ASSERT_NE(dialog, nullptr);
  const auto own = reinterpret_cast<win::LONG_PTR>(static_cast<win::DLGPROC>(OwnDialogProc));
  win::SetWindowLongPtr(dialog, win::DWLP_DLGPROC, own);

  EXPECT_FALSE(win::testing::QueryAutoPlay('E', dialog));
  handler_.SuppressAutoPlay(dialog);
  EXPECT_TRUE(win::testing::QueryAutoPlay('E', dialog));
  EXPECT_EQ(win::SendMessage(dialog, kOwnMessage, 0, 0), 7);  // the dialog's own messages still reach it
  handler_.RestoreAutoPlay();
  EXPECT_EQ(win::GetWindowLongPtr(dialog, win::DWLP_DLGPROC), own);
  EXPECT_FALSE(win::testing::QueryAutoPlay('E', dialog));
  handler_.RestoreAutoPlay();  // nothing hooked: nothing changes
  EXPECT_EQ(win::GetWindowLongPtr(dialog, win::DWLP_DLGPROC), own);
  win::DestroyWindow(dialog);
  EXPECT_EQ(win::testing::AutoPlayOutcomes('E'),
            (std::vector<std::string>{win::testing::kAutoPlayWouldPlay, win::testing::kAutoPlayCancelled,
                                      win::testing::kAutoPlayWouldPlay}));
}

TEST_F(OpticalTest, SuppressingTwiceStillHandsOnToTheDialogsOwnProcedure) {
  int toolkitWindow = 0;
  const win::HWND dialog = win::CreateHostedWindow(&toolkitWindow);
  ASSERT_NE(dialog, nullptr);
  const auto own = reinterpret_cast<win::LONG_PTR>(static_cast<win::DLGPROC>(OwnDialogProc));
  win::SetWindowLongPtr(dialog, win::DWLP_DLGPROC, own);
  handler_.SuppressAutoPlay(dialog);
  handler_.SuppressAutoPlay(dialog);
  EXPECT_EQ(win::SendMessage(dialog, kOwnMessage, 0, 0), 7);
  EXPECT_EQ(win::SendMessage(dialog, win::RegisterWindowMessage("QueryCancelAutoPlay"), 0, 0), 1);
  handler_.RestoreAutoPlay();
  EXPECT_EQ(win::GetWindowLongPtr(dialog, win::DWLP_DLGPROC), own);
  win::DestroyWindow(dialog);
}

TEST_F(OpticalTest, AWrongDiscIsNamedByItsDriveAndNeverEjectedUnshared) {
  win::testing::AddDrive('C', win::DRIVE_FIXED);
  const std::string cdrom = win::testing::AddDrive('E', win::DRIVE_CDROM);
  win::testing::AddDrive('F', win::DRIVE_CDROM);
  ASSERT_TRUE(win::testing::InsertDisc('E', Disc("wrong", {"other.txt"}), "OTHER"));
  ASSERT_TRUE(win::testing::InsertDisc('F', Disc("right", {"setup.exe"}), "RIGHT"));
  EXPECT_EQ(handler_.FindDrive("setup.exe"), cdrom.substr(0, cdrom.size() - 2) + "F/");
  EXPECT_TRUE(handler_.FindDrive("setup\\setup.exe").empty());
  EXPECT_EQ(handler_.GetDriveToAsk(), cdrom);
  EXPECT_EQ(handler_.GetDiscRoot(), cdrom.substr(0, cdrom.size() - 2) + "F/");  // the last found stays
  // Neither the disc found nor the wrong one was shared: nothing comes out.
  EXPECT_FALSE(handler_.Eject());
  EXPECT_TRUE(fs::exists(cdrom + "other.txt"));
  EXPECT_TRUE(win::testing::VolumeSteps('E').empty());
  EXPECT_TRUE(win::testing::VolumeSteps('F').empty());
  EXPECT_TRUE(log_.texts.empty());
}
