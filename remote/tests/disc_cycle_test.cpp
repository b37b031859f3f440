// Installing from discs: the share mount with a temporary account, the disc timer's walk
// through each disc the unit asks for, and letting go of the disc when the dialog closes.
#include "win/error.h"
#include "win/net_api.h"
#include "win/net_share.h"
#include "win/net_user.h"
#include "win/system_library.h"
#include "win/testing/autoplay.h"
#include "win/testing/headless.h"
#include "win/testing/net_share.h"
#include "win/testing/net_user.h"
#include "win/testing/volumes.h"
#include "win/volume.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <wx/msgdlg.h>

#include "DiscCycle.h"
#include "OpticalHandler.h"
#include "OwnerMark.h"
#include "PluginInstaller.h"
#include "TemporaryAccount.h"
#include "sim/ScriptedReply.h"
#include "support/InstallerFixture.h"
#include "test_support.h"
#include "testing/EjectTiming.h"
#include "testing/PcShares.h"

using namespace pelremote;
using remotetest::BoxAnswer;
namespace fs = std::filesystem;

namespace {

using Statuses = std::vector<wxString>;

// A share of the disc at E:\ as a copy of the program makes it, with `remark` as its mark.
win::NET_API_STATUS AddDiscShare(std::wstring remark) {
  std::wstring name = L"PELORIN_REMOTE", path = L"E:\\";
  win::SHARE_INFO_2 info{};
  info.shi2_netname = name.data();
  info.shi2_remark = remark.data();
  info.shi2_permissions = 9;
  info.shi2_max_uses = 4;
  info.shi2_path = path.data();
  return win::NetShareAdd(nullptr, 2, reinterpret_cast<const win::BYTE*>(&info), nullptr);
}

std::vector<std::string> AccountNames() {
  std::vector<std::string> names;
  win::DWORD index = 0;
  for (;;) {
    win::DWORD count = 0;
    void* buffer = nullptr;
    const win::NET_API_STATUS status =
        win::NetQueryDisplayInformation(nullptr, 1, index, 100, win::MAX_PREFERRED_LENGTH, &count, &buffer);
    const auto* users = static_cast<const win::NET_DISPLAY_USER*>(buffer);
    for (win::DWORD i = 0; i < count; ++i) {
      names.push_back(wxString(users[i].usri1_name).utf8_string());
      index = users[i].usri1_next_index;
    }
    if (buffer) win::NetApiBufferFree(buffer);
    if (status != win::ERROR_MORE_DATA) return names;
  }
}

std::string Disc(const std::string& name, const std::vector<std::string>& files) {
  const std::string folder = testsupport::WinRoot() + "/discs/" + name;
  for (const std::string& file : files) {
    fs::create_directories(fs::path(folder + "/" + file).parent_path());
    std::ofstream(folder + "/" + file) << file;
  }
  fs::create_directories(folder);
  return folder;
}

class DiscCycleTest : public remotetest::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    // Each mount makes an account and the unit checks its password: a hundred hashes at
    // the default cost would take most of this suite's time.
    ASSERT_TRUE(win::testing::SetPasswordHashCost(1));
    optical_testing::SetLockRetryInterval(1);
    cdrom_ = win::testing::AddDrive('E', win::DRIVE_CDROM);
  }
  void TearDown() override {
    InstallerTest::TearDown();
    optical_testing::SetLockRetryInterval(optical_testing::kDefaultLockRetryMs);
  }
  // Ticks the disc timer until it stops, after at most `most` ticks; `each` runs after
  // every tick.
  void TickToTheEnd(int most, const std::function<void()>& each = {}) {
    for (int tick = 0; tick < most && owner_->cycle.IsRunning(); ++tick) {
      owner_->cycle.OnDiscTimer();
      if (each) each();
    }
    EXPECT_FALSE(owner_->cycle.IsRunning());
  }
  std::string cdrom_;
};

const std::regex kAccountName("Pelorin[0-9][0-9]");

// The system as the program finds it, with no version chosen by the test: never a guest
// mount.
TEST_F(DiscCycleTest, TheUnitMountsWithAnAccountThatLastsOnlyForTheMount) {
  ASSERT_TRUE(simunit::AddPcShare(L"PELORIN_REMOTE", L"E:\\"));
  const struct {
    const char* unitVersion;
    const char* options;  // a pattern; "@" stands for the account name, "#" for the password
  } cases[] = {
      {"1.7.5", "sec=none,username=@,password=#"},
      {"1.8.20090115", "username=@,password=#"},
      {"2.0", "username=@,password=#"},
      {"x.y", "username=@,password=#"},  // no numbers: no security option either
  };
  for (const auto& c : cases) {
    StartUnit(c.unitVersion);
    wxString drive;
    ASSERT_TRUE(owner_->MountShareOnUnit(installer_, "\\\\127.0.0.1\\PELORIN_REMOTE", "DISC", drive)) << c.unitVersion;
    EXPECT_EQ(drive, "X");
    const auto mount = Control().Mounts().back();
    std::string pattern = c.options;
    pattern = std::regex_replace(pattern, std::regex("@"), "(Pelorin[0-9][0-9])");
    pattern = std::regex_replace(pattern, std::regex("#"), "[0-9a-zA-Z]{8}");
    EXPECT_TRUE(std::regex_match(mount.options, std::regex(pattern))) << c.unitVersion << " " << mount.options;
    EXPECT_TRUE(std::regex_match(mount.user, kAccountName)) << c.unitVersion << " " << mount.user;
    // Gone as soon as the unit has answered.
    EXPECT_TRUE(AccountNames().empty()) << c.unitVersion;
    unit_.reset();
  }
}

// Systems before version 6 exist only when a test asks for one.
TEST_F(DiscCycleTest, ASystemBeforeVersionSixHasTheUnitMountAsGuest) {
  ASSERT_TRUE(simunit::AddPcShare(L"PELORIN_REMOTE", L"E:\\"));
  StartUnit("1.8.20090115");
  win::headless::SetReportedVersion(win::VER_PLATFORM_WIN32_NT, 5, 1);
  wxString drive;
  ASSERT_TRUE(owner_->MountShareOnUnit(installer_, "\\\\127.0.0.1\\PELORIN_REMOTE", "DISC", drive));
  EXPECT_EQ(drive, "X");
  EXPECT_EQ(Control().Mounts().back().options, "guest");
  EXPECT_EQ(Control().Mounts().back().user, "guest");
  EXPECT_TRUE(AccountNames().empty());
}

TEST_F(DiscCycleTest, NoAccountIsLeftWhenTheMountFailsOrNoNameIsFree) {
  ASSERT_TRUE(simunit::AddPcShare(L"PELORIN_REMOTE", L"E:\\"));
  StartUnit();
  Control().Script("Pelorin::MountShare", simunit::ScriptedReply::Fault(5, "mount failed"));
  wxString drive;
  EXPECT_FALSE(owner_->MountShareOnUnit(installer_, "\\\\127.0.0.1\\PELORIN_REMOTE", "DISC", drive));
  EXPECT_TRUE(AccountNames().empty());

  // Every name is taken (names compare without regard to case).
  for (int n = 0; n < 100; ++n) {
    char name[24];
    std::snprintf(name, sizeof(name), "pelorin%02d", n);
    ASSERT_TRUE(simunit::AddPcAccount(name, "x1", win::USER_PRIV_USER, std::time(nullptr) + 3600));
  }
  boxes_ = {{"Pelorin was unable to access this computer.", wxID_OK}};
  const std::size_t mounts = Control().Count("Pelorin::MountShare");
  EXPECT_FALSE(owner_->MountShareOnUnit(installer_, "\\\\127.0.0.1\\PELORIN_REMOTE", "DISC", drive));
  EXPECT_EQ(asked_.back().caption, "Forvane");
  EXPECT_EQ(Control().Count("Pelorin::MountShare"), mounts);
  EXPECT_EQ(AccountNames().size(), 100u);
}

class TwoDiscTest : public DiscCycleTest {
 protected:
  void SetUp() override {
    DiscCycleTest::SetUp();
    config_.control.installerDiscs = 2;
    config_.control.discUsePolls = 1;
    StartUnit();
    ASSERT_EQ(installer_.CheckUnit(), PluginInstaller::kReady);
    discA_ = Disc("A", {"setup/setup.exe"});
    discB_ = Disc("B", {"disk2/data.bin"});
    ASSERT_TRUE(win::testing::InsertDisc('E', Disc("wrong", {"other.txt"}), "OTHER"));
    // The wrong disc was never shared, so it stays in: the prompt names it and asks for
    // the right one, which the user puts in its place.
    boxes_ = {{"The wrong disc appears to be in the CD/DVD drive '" + cdrom_ +
                   "'.\nPlease insert the disc containing 'setup\\setup.exe' and click OK.",
               wxID_OK, [this] {
                 wrongDiscStayed_ = fs::exists(cdrom_ + "other.txt");
                 ASSERT_TRUE(win::testing::InsertDisc('E', discA_, "DISC A"));
                 autoPlayDuringRun_ = win::testing::QueryAutoPlay('E', owner_->GetHandle());
               }}};
    installer_.RunInstallData(wxString::FromUTF8(
        PcFile("ihlp7.xml",
               "<install-data><product>Verb</product><install><installer-file-name>setup\\setup.exe"
               "</installer-file-name><disc-installer>1</disc-installer></install></install-data>")));
  }
  std::string discA_, discB_;
  bool wrongDiscStayed_ = false;
  bool autoPlayDuringRun_ = false;
};

TEST_F(TwoDiscTest, TheInstallerReadsBothDiscsAndEverythingIsRemovedAfter) {
  EXPECT_TRUE(wrongDiscStayed_);
  EXPECT_TRUE(autoPlayDuringRun_);
  EXPECT_FALSE(win::testing::QueryAutoPlay('E', owner_->GetHandle()));  // the run is over
  EXPECT_EQ(owner_->statuses,
            (Statuses{"Setting up installation...", "Downloading extra installer information from store.test...",
                      "Copying installer to Pelorin...", "Sharing CD/DVD drive with Pelorin...",
                      "Starting installer on Pelorin...", "Installer started"}));
  ASSERT_EQ(Control().Runs().size(), 1u);
  EXPECT_EQ(Control().Runs()[0].words,
            (std::vector<std::string>{"forvane.sh", "--data=c:\\My Documents\\di\\ihlp7.xml", "X:\\setup\\setup.exe"}));

  // The share is on the disc's own root, read-only, for at most four users.
  win::BYTE* buffer = nullptr;
  ASSERT_EQ(win::NetShareGetInfo(nullptr, L"PELORIN_REMOTE", 2, &buffer), win::NERR_Success);
  const auto* share = reinterpret_cast<const win::SHARE_INFO_2*>(buffer);
  EXPECT_EQ(wxString(share->shi2_path), "E:\\");
  EXPECT_EQ(share->shi2_permissions, 9u);
  EXPECT_EQ(share->shi2_max_uses, 4u);
  EXPECT_EQ(wxString(share->shi2_remark), OwnerMark::Append(OpticalHandler::kShareRemark));
  win::NetApiBufferFree(buffer);
  ASSERT_EQ(Control().Mounts().size(), 1u);
  EXPECT_EQ(Control().Mounts()[0].sharePath, "\\\\127.0.0.1\\PELORIN_REMOTE");
  EXPECT_EQ(Control().Mounts()[0].label, "DISC A");
  EXPECT_TRUE(AccountNames().empty());
  EXPECT_TRUE(owner_->cycle.IsEjectAtEnd());
  EXPECT_EQ(owner_->cycle.GetState(), DiscCycle::kMounted);

  owner_->statuses.clear();
  const std::size_t utilityAsked = Control().Count("Pelorin::IsUtilityMode");
  int ticks = 0;
  TickToTheEnd(20, [&] {
    if (++ticks == DiscCycle::kQuietTicks) {
      // The first ticks never ask whether the installation has ended.
      EXPECT_EQ(Control().Count("Pelorin::IsUtilityMode"), utilityAsked);
    }
    if (owner_->statuses.back() == "Ready for next disc" && !fs::exists(cdrom_ + "disk2")) {
      EXPECT_FALSE(fs::exists(cdrom_ + "setup"));  // disc A came out
      ASSERT_TRUE(win::testing::InsertDisc('E', discB_, "DISC B"));
    }
  });
  EXPECT_EQ(owner_->statuses,
            (Statuses{"Disc ready; waiting for installer", "Disc in use...", "Checking disc...", "Ejecting...",
                      "Ready for next disc", "Ready for next disc", "Disc ready; waiting for installer",
                      "Disc in use...", "Checking disc...", "Ejecting...", ""}));
  const auto mounts = Control().Mounts();
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[1].label, "DISC B");
  EXPECT_EQ(mounts[1].sharePath, mounts[0].sharePath);
  EXPECT_TRUE(std::regex_match(mounts[1].user, kAccountName));
  EXPECT_TRUE(AccountNames().empty());
  EXPECT_FALSE(Control().Mounted());
  EXPECT_FALSE(Control().UtilityMode());
  EXPECT_FALSE(fs::exists(cdrom_ + "disk2"));  // the last disc came out at the end

  // The dialog closes: nothing left to ask, the share goes.
  EXPECT_TRUE(installer_.ReleaseDisc());
  EXPECT_TRUE(asked_.size() == 1u);
  EXPECT_EQ(win::NetShareGetInfo(nullptr, L"PELORIN_REMOTE", 2, &buffer), win::NERR_NetNameNotFound);
  EXPECT_TRUE(log_.texts.empty());
}

TEST_F(TwoDiscTest, ClosingMidCycleAsksAndThenLetsGoOfTheDisc) {
  owner_->cycle.OnDiscTimer();  // the unit starts reading disc A
  ASSERT_EQ(owner_->cycle.GetState(), DiscCycle::kInUse);
  ASSERT_TRUE(owner_->cycle.IsShareSeen());

  boxes_ = {{"Pelorin might still be using the CD/DVD drive for an installation.", wxID_NO}};
  EXPECT_FALSE(installer_.ReleaseDisc());
  EXPECT_EQ(asked_.back().style, wxYES_NO | wxICON_QUESTION);
  EXPECT_TRUE(Control().Mounted());
  win::BYTE* buffer = nullptr;
  ASSERT_EQ(win::NetShareGetInfo(nullptr, L"PELORIN_REMOTE", 2, &buffer), win::NERR_Success);
  win::NetApiBufferFree(buffer);

  // Forced: the unit lets go of the share before it goes, and the disc comes out.
  boxes_ = {{"Are you sure you want to force the installation to quit?", wxID_YES}};
  EXPECT_TRUE(installer_.ReleaseDisc());
  EXPECT_FALSE(Control().Mounted());
  EXPECT_FALSE(fs::exists(cdrom_ + "setup"));
  EXPECT_EQ(win::NetShareGetInfo(nullptr, L"PELORIN_REMOTE", 2, &buffer), win::NERR_NetNameNotFound);
}

TEST_F(DiscCycleTest, ClosingWithoutARunningTimerOnlyAsksTheUnitToLetGo) {
  StartUnit();
  const std::size_t unmounts = Control().Count("Pelorin::UnmountShare");
  EXPECT_TRUE(installer_.ReleaseDisc());
  EXPECT_EQ(Control().Count("Pelorin::UnmountShare"), unmounts + 1);
  EXPECT_TRUE(asked_.empty());
}

}  // namespace

namespace {

TEST_F(DiscCycleTest, WhatAnUnfinishedCycleLeftIsRemovedAtTheNextStart) {
  const std::time_t now = std::time(nullptr);
  ASSERT_TRUE(simunit::AddPcAccount("Pelorin07", "aB3dE6gH", win::USER_PRIV_GUEST, now + 40));  // made just now
  ASSERT_TRUE(simunit::AddPcAccount("pelorin08", "aB3dE6gH", win::USER_PRIV_GUEST, now - 3600));
  ASSERT_TRUE(simunit::AddPcAccount("Pelorin09", "aB3dE6gH", win::USER_PRIV_USER, now - 3600));    // a user's
  ASSERT_TRUE(simunit::AddPcAccount("Pelorin10", "aB3dE6gH", win::USER_PRIV_GUEST, now + 86400));  // a user's
  ASSERT_TRUE(simunit::AddPcAccount("Pelorin123", "aB3dE6gH", win::USER_PRIV_GUEST, now - 3600));  // a user's
  ASSERT_EQ(AddDiscShare(L"Shared by PelorinRemote"), win::NERR_Success);

  DiscCycle::RemoveLeftovers();
  EXPECT_EQ(AccountNames(), (std::vector<std::string>{"Pelorin09", "Pelorin10", "Pelorin123"}));
  win::BYTE* buffer = nullptr;
  EXPECT_EQ(win::NetShareGetInfo(nullptr, L"PELORIN_REMOTE", 2, &buffer), win::NERR_NetNameNotFound);
}

// The program dies between making the account and making it a guest: what is left can
// log on nowhere, lapses within a minute, and the next start removes it.
TEST_F(DiscCycleTest, AnAccountCutShortByACrashIsRestrictedAndRemovedAtTheNextStart) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TemporaryAccount account;
    ::_exit(account.Add() ? 0 : 1);  // no destructor runs: the account stays, as after a crash
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto names = AccountNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(std::regex_match(names[0], kAccountName));
  win::BYTE* buffer = nullptr;
  ASSERT_EQ(win::NetUserGetInfo(nullptr, wxString::FromUTF8(names[0]).wc_str(), 2, &buffer), win::NERR_Success);
  const auto* info = reinterpret_cast<const win::USER_INFO_2*>(buffer);
  EXPECT_TRUE(info->usri2_flags & win::UF_ACCOUNTDISABLE);
  EXPECT_NE(info->usri2_acct_expires, win::TIMEQ_FOREVER);
  EXPECT_LE(static_cast<std::time_t>(info->usri2_acct_expires),
            std::time(nullptr) + TemporaryAccount::kLifetimeSeconds);
  win::NetApiBufferFree(buffer);

  DiscCycle::RemoveLeftovers();
  EXPECT_TRUE(AccountNames().empty());
}

// A second instance starting while this one mounts a disc leaves its account and share.
TEST_F(DiscCycleTest, WhatARunningInstanceMadeStaysAtAnotherStart) {
  ASSERT_TRUE(win::testing::InsertDisc('E', Disc("A", {"setup.exe"}), "DISC A"));
  TemporaryAccount account;
  ASSERT_TRUE(account.Create());
  OpticalHandler optical;
  ASSERT_TRUE(optical.Share(wxString::FromUTF8(cdrom_ + "setup.exe")));

  DiscCycle::RemoveLeftovers();
  EXPECT_EQ(AccountNames().size(), 1u);
  EXPECT_EQ(simunit::PcShareUses(L"PELORIN_REMOTE"), 0);  // still there

  // The same left by a process that has ended goes.
  ASSERT_TRUE(optical.Unshare());
  std::wstring name = L"PELORIN_REMOTE", path = L"E:\\", remark = L"Shared by PelorinRemote (process 999999999)";
  win::SHARE_INFO_2 share{};
  share.shi2_netname = name.data();
  share.shi2_remark = remark.data();
  share.shi2_max_uses = 4;
  share.shi2_path = path.data();
  ASSERT_EQ(win::NetShareAdd(nullptr, 2, reinterpret_cast<const win::BYTE*>(&share), nullptr), win::NERR_Success);
  // The leftover's name of the same form, never the one this instance drew.
  std::wstring user = account.Name() == L"Pelorin42" ? L"Pelorin43" : L"Pelorin42", password = L"aB3dE6gH",
               comment = L"PelorinRemote mount account (process 999999999)";
  win::USER_INFO_2 add{};
  add.usri2_name = user.data();
  add.usri2_password = password.data();
  add.usri2_priv = win::USER_PRIV_USER;
  add.usri2_flags = win::UF_SCRIPT | win::UF_ACCOUNTDISABLE;
  add.usri2_comment = comment.data();
  add.usri2_acct_expires = static_cast<win::DWORD>(std::time(nullptr) + 30);
  ASSERT_EQ(win::NetUserAdd(nullptr, 2, reinterpret_cast<const win::BYTE*>(&add), nullptr), win::NERR_Success);
  DiscCycle::RemoveLeftovers();
  EXPECT_EQ(AccountNames(), std::vector<std::string>{wxString(account.Name()).utf8_string()});
  EXPECT_EQ(simunit::PcShareUses(L"PELORIN_REMOTE"), -1);
}

// A crash leaves the disc open to whoever is connected, and the dead owner's process id
// may meanwhile belong to another process: the next start takes the share down all the
// same. Only a share whose owner still runs, started when its mark says, stays.
TEST_F(DiscCycleTest, ADeadOwnersShareGoesAtTheNextStartWhateverIsConnected) {
  const std::wstring self = std::to_wstring(::getpid());
  const struct {
    const char* name;
    std::wstring remark;
    bool stays;
  } cases[] = {
      {"owner gone", L"Shared by PelorinRemote (process 999999999 started 5)", false},
      {"owner gone, id alone", L"Shared by PelorinRemote (process 999999999)", false},
      {"id reused by a live process", L"Shared by PelorinRemote (process " + self + L" started 1)", false},
      {"owner running", OwnerMark::Append(OpticalHandler::kShareRemark).ToStdWstring(), true},
  };
  for (const auto& c : cases) {
    for (const bool connected : {false, true}) {
      win::NetShareDel(nullptr, L"PELORIN_REMOTE", 0);
      ASSERT_EQ(AddDiscShare(c.remark), win::NERR_Success);
      if (connected) {
        ASSERT_EQ(win::testing::OpenShareConnection("PELORIN_REMOTE"), win::NERR_Success);
      }

      DiscCycle::RemoveLeftovers();

      EXPECT_EQ(simunit::PcShareUses(L"PELORIN_REMOTE"), c.stays ? (connected ? 1 : 0) : -1)
          << c.name << (connected ? ", connected" : "");
    }
  }
  win::NetShareDel(nullptr, L"PELORIN_REMOTE", 0);
}

TEST_F(DiscCycleTest, AShareSomeoneUsesOrThatIsNotOursStays) {
  for (const bool used : {true, false}) {
    win::NetShareDel(nullptr, L"PELORIN_REMOTE", 0);
    ASSERT_TRUE(simunit::AddPcShare(L"PELORIN_REMOTE", L"E:\\"));  // no remark of ours
    if (used) {
      ASSERT_EQ(win::NetShareDel(nullptr, L"PELORIN_REMOTE", 0), win::NERR_Success);
      std::wstring name = L"PELORIN_REMOTE", path = L"E:\\", remark = L"Shared by PelorinRemote";
      win::SHARE_INFO_2 info{};
      info.shi2_netname = name.data();
      info.shi2_remark = remark.data();
      info.shi2_max_uses = 4;
      info.shi2_path = path.data();
      ASSERT_EQ(win::NetShareAdd(nullptr, 2, reinterpret_cast<const win::BYTE*>(&info), nullptr), win::NERR_Success);
      ASSERT_EQ(win::testing::OpenShareConnection("PELORIN_REMOTE"), win::NERR_Success);
    }
    DiscCycle::RemoveLeftovers();
    win::BYTE* buffer = nullptr;
    EXPECT_EQ(win::NetShareGetInfo(nullptr, L"PELORIN_REMOTE", 2, &buffer), win::NERR_Success) << used;
    win::NetApiBufferFree(buffer);
  }
}

}  // namespace

namespace {

TEST_F(DiscCycleTest, WithoutADiscThePromptNamesTheDriveAndCancelStopsTheRun) {
  StartUnit();
  boxes_ = {{"Please insert the disc containing 'setup\\setup.exe'\nin the CD/DVD drive '" + cdrom_ + "' and click OK.",
             wxID_CANCEL}};
  installer_.RunInstallData(
      wxString::FromUTF8(PcFile("ihlp5.xml",
                                "<install-data><product>Verb</product><install><installer-file-name>setup\\setup.exe"
                                "</installer-file-name><disc-installer>1</disc-installer></install></install-data>")));
  EXPECT_EQ(asked_.back().caption, "Forvane");
  EXPECT_EQ(asked_.back().style, wxOK | wxCANCEL | wxICON_ERROR);
  EXPECT_EQ(Control().Count("Pelorin::RunUtility"), 0u);
  EXPECT_EQ(Control().Count("Pelorin::MountShare"), 0u);
  win::BYTE* buffer = nullptr;
  EXPECT_EQ(win::NetShareGetInfo(nullptr, L"PELORIN_REMOTE", 2, &buffer), win::NERR_NetNameNotFound);
  EXPECT_EQ(owner_->statuses.back(), "");
  EXPECT_FALSE(owner_->cycle.IsRunning());
  EXPECT_TRUE(log_.texts.empty());
}

TEST_F(DiscCycleTest, ACopyOfTheWholeDiscTakesEveryEntryOfItsRoot) {
  StartUnit();
  ASSERT_TRUE(win::testing::InsertDisc('E', Disc("A", {"setup/setup.exe", "readme.txt"}), "DISC A"));
  const std::string document =
      "<doc><action>nice-copy</action><params><param name='from'>setup\\setup.exe</param>"
      "<param name='to'>Disc copy</param><param name='optical'>1</param><param name='copyEntireDisc'>1</param>"
      "</params></doc>";
  EXPECT_TRUE(installer_.RunAction(wxString::FromUTF8(PcFile("whole.xml", document))));
  EXPECT_EQ(testsupport::ReadFile(OnShare("Disc copy/setup/setup.exe")), "setup/setup.exe");
  EXPECT_EQ(testsupport::ReadFile(OnShare("Disc copy/readme.txt")), "readme.txt");
  EXPECT_TRUE(asked_.empty());
  EXPECT_TRUE(log_.texts.empty());
}

// A copy "from the disc" that climbs out of it is refused by name.
TEST_F(DiscCycleTest, ACopyFromTheDiscStaysOnTheDisc) {
  StartUnit();
  ASSERT_TRUE(win::testing::InsertDisc('E', Disc("A", {"readme.txt"}), "DISC A"));
  PcFile("secret.txt", "secret");
  const std::string from = "..\\..\\pc\\secret.txt";
  const std::string document = "<doc><action>nice-copy</action><params><param name='from'>" + from +
                               "</param><param name='to'>Disc copy</param><param name='optical'>1</param>"
                               "</params></doc>";
  boxes_ = {{"The store asked to copy '" + cdrom_ + "../../pc/secret.txt' to Pelorin.", wxID_OK}};
  EXPECT_TRUE(installer_.RunAction(wxString::FromUTF8(PcFile("climb.xml", document))));
  EXPECT_EQ(asked_.back().caption, "Forvane");
  EXPECT_FALSE(fs::exists(OnShare("Disc copy")));
}

// A disc only read for a copy was never shared: neither a watch's end nor a close ejects it.
TEST_F(DiscCycleTest, ADiscReadForACopyIsNeverEjected) {
  StartUnit();
  ASSERT_TRUE(win::testing::InsertDisc('E', Disc("A", {"setup/setup.exe", "readme.txt"}), "DISC A"));
  const std::string document =
      "<doc><action>nice-copy</action><params><param name='from'>readme.txt</param>"
      "<param name='to'>Disc copy</param><param name='optical'>1</param></params></doc>";
  ASSERT_TRUE(installer_.RunAction(wxString::FromUTF8(PcFile("one.xml", document))));
  ASSERT_EQ(testsupport::ReadFile(OnShare("Disc copy/readme.txt")), "readme.txt");

  owner_->StartDiscTimer(true);
  Control().SetUtilityMode(false);
  TickToTheEnd(DiscCycle::kQuietTicks + 2);
  EXPECT_TRUE(fs::exists(cdrom_ + "readme.txt"));
  EXPECT_TRUE(installer_.ReleaseDisc());
  EXPECT_TRUE(fs::exists(cdrom_ + "readme.txt"));
  EXPECT_TRUE(win::testing::VolumeSteps('E').empty());
}

}  // namespace

namespace {

TEST_F(DiscCycleTest, TheEndOfUtilityModeEndsTheWatchAndAShareKeptByTheUnitIsReported) {
  StartUnit();
  Control().SetUtilityMode(true);
  owner_->StartDiscTimer(false);
  ASSERT_EQ(owner_->cycle.GetState(), DiscCycle::kWatchOnly);
  for (int tick = 0; tick < DiscCycle::kQuietTicks + 1; ++tick) owner_->cycle.OnDiscTimer();
  EXPECT_EQ(Control().Count("Pelorin::IsUtilityMode"), 1u);
  EXPECT_TRUE(owner_->cycle.IsRunning());
  EXPECT_TRUE(owner_->statuses.empty());

  Control().SetUtilityMode(false);
  Control().Script("Pelorin::UnmountShare", simunit::ScriptedReply::Fault(3, "still mounted"));
  owner_->cycle.OnDiscTimer();
  EXPECT_FALSE(owner_->cycle.IsRunning());
  EXPECT_TRUE(owner_->cycle.IsShareSeen());
  EXPECT_EQ(owner_->statuses, (std::vector<wxString>{"Ejecting...", ""}));
  ASSERT_EQ(log_.texts.size(), 1u);
  EXPECT_TRUE(log_.texts[0].StartsWith("Pelorin did not release the disk (")) << log_.texts[0];
  EXPECT_TRUE(log_.texts[0].Contains("still mounted")) << log_.texts[0];
}

}  // namespace
