// The unit mounting the PC's share with the credentials it is given, and an installer
// that reads its discs through that share.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/SimUnit.h"
#include "testing/PcShares.h"
#include "testing/AllocateUnitAddress.h"
#include "win/handle.h"
#include "win/net_user.h"
#include "win/paths.h"
#include "win/testing/volumes.h"
#include "win/volume.h"

using namespace simunit;
using namespace std::chrono_literals;

namespace {

// Sends one control call on a fresh connection and returns all the unit sends before closing, or
// what came within five seconds. The strings go in unescaped, and the params element is written
// even for an empty list.
std::string CallControlMethod(const std::string& address, const std::string& method,
                              const std::vector<std::string>& strings) {
  std::string bytes = "<?xml version=\"1.0\"?>\n<methodCall><methodName>" + method + "</methodName><params>";
  for (const auto& s : strings) bytes += "<param><value><string>" + s + "</string></value></param>";
  bytes += "</params></methodCall>";
  bytes.push_back('\0');
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(kControlPort);
  ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);
  std::string text;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    const auto end = std::chrono::steady_clock::now() + 5000ms;
    while (std::chrono::steady_clock::now() < end) {
      pollfd wait{fd, POLLIN, 0};
      // The short wait brings the loop back to its deadline check when the unit stays silent.
      if (::poll(&wait, 1, 100) <= 0) continue;
      char piece[4096];
      const ssize_t count = ::recv(fd, piece, sizeof piece, 0);
      if (count <= 0) break;
      text.append(piece, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  return text;
}

// Looks for the whole string element, so "1" does not match inside a longer value such as "10".
bool Answered(const std::string& reply, const std::string& value) {
  return reply.find("<string>" + value + "</string>") != std::string::npos;
}
bool Refused(const std::string& reply) { return reply.find("faultString") != std::string::npos; }

// Gives each test a PC with a disc in drive E and that drive shared, which is what the unit
// mounts. config_ is read when StartUnit builds the unit, so changes to it belong before that
// call.
class ShareMountTest : public testing::Test {
 protected:
  void SetUp() override {
    config_.address = AllocateUnitAddress();
    ASSERT_FALSE(config_.address.empty());
    // The order matters: the drive has to exist before a disc goes in, and the disc folder needs
    // its content before it is inserted.
    win::testing::AddDrive('E', win::DRIVE_CDROM);
    const std::string disc = win::WinRoot() + "/discs/a";
    std::filesystem::create_directories(disc + "/setup");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next step.
    std::ofstream(disc + "/setup/setup.exe") << "x";
    ASSERT_TRUE(win::testing::InsertDisc('E', disc, "DISC A"));
    ASSERT_TRUE(AddPcShare(L"PELORIN_REMOTE", L"E:\\"));
  }
  void StartUnit() {
    unit_ = std::make_unique<SimUnit>(config_);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
  }
  // The third string is the disc label, which the unit keeps with the mount record.
  std::string Mount(const std::string& options) {
    return CallControlMethod(config_.address, "Pelorin::MountShare", {"\\\\pc\\PELORIN_REMOTE", options, "DISC A"});
  }
  UnitConfig config_;
  std::unique_ptr<SimUnit> unit_;
};

TEST_F(ShareMountTest, MountsOnlyWithCredentialsThePcAcceptsAtThatMoment) {
  StartUnit();
  // A minute ahead keeps the accounts valid for the whole run, while the third account below
  // expired five seconds ago.
  const std::time_t ahead = std::time(nullptr) + 60;
  // The three accounts share one password and differ in privilege or expiry, so a refusal of the
  // second or third is due to that difference alone.
  ASSERT_TRUE(AddPcAccount("Pelorin07", "aB3dE6gH", win::USER_PRIV_GUEST, ahead));
  ASSERT_TRUE(AddPcAccount("Pelorin08", "aB3dE6gH", win::USER_PRIV_USER, ahead));
  ASSERT_TRUE(AddPcAccount("Pelorin09", "aB3dE6gH", win::USER_PRIV_GUEST, std::time(nullptr) - 5));
  // Option order and an extra sec=none do not matter, but the comma does: "sec=noneusername=..."
  // must be refused and not read as a user name.
  const struct {
    std::string options;
    bool mounts;
  } cases[] = {
      {"username=Pelorin07,password=aB3dE6gH", true},
      {"sec=none,username=Pelorin07,password=aB3dE6gH", true},
      {"guest", true},
      {"username=Pelorin07,password=wrong", false},
      {"username=Nobody00,password=aB3dE6gH", false},
      {"username=Pelorin08,password=aB3dE6gH", false},  // not a guest
      {"username=Pelorin09,password=aB3dE6gH", false},  // expired
      {"sec=noneusername=Pelorin07,password=aB3dE6gH", false},
      {"username=Pelorin07", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const std::string reply = Mount(c.options);
    EXPECT_EQ(Answered(reply, "X"), c.mounts) << c.options << "\n" << reply;
    // Checked apart from the answer, since a reply could hold neither the drive nor a fault.
    EXPECT_EQ(Refused(reply), !c.mounts) << c.options;
    // A refused mount must leave no use behind on the share.
    EXPECT_EQ(PcShareUses(L"PELORIN_REMOTE"), c.mounts ? 1 : 0) << c.options;
    if (c.mounts) {
      // Unmounting brings the use count back to 0, which the next case depends on.
      EXPECT_TRUE(Answered(CallControlMethod(config_.address, "Pelorin::UnmountShare", {"x"}), "1"));
    }
  }
  const auto mounts = unit_->Control().Mounts();
  // Three of the ten cases mount and seven are refused, and each attempt is in exactly one of the
  // two lists.
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].user, "Pelorin07");
  EXPECT_EQ(mounts[0].label, "DISC A");
  EXPECT_EQ(mounts[2].user, "guest");
  EXPECT_EQ(unit_->Control().Refusals().size(), 7u);
}

TEST_F(ShareMountTest, AMountNeedsTheSharedFolderAndHoldsItsDiscUntilUnmounted) {
  StartUnit();
  const std::string& a = config_.address;
  // Three ways to name the wrong folder with valid credentials: an unknown share, a path without
  // its two leading backslashes, and a folder below the share.
  EXPECT_TRUE(Refused(CallControlMethod(a, "Pelorin::MountShare", {"\\\\pc\\OTHER", "guest"})));
  EXPECT_TRUE(Refused(CallControlMethod(a, "Pelorin::MountShare", {"pc\\PELORIN_REMOTE", "guest"})));
  EXPECT_TRUE(Refused(CallControlMethod(a, "Pelorin::MountShare", {"\\\\pc\\PELORIN_REMOTE\\sub", "guest"})));
  // With nothing mounted, the unit answers 0 and does not send a fault.
  EXPECT_TRUE(Answered(CallControlMethod(a, "Pelorin::UnmountShare", {"x"}), "0"));

  ASSERT_TRUE(Answered(Mount("guest"), "X"));
  EXPECT_TRUE(unit_->Control().Mounted());
  // The unit reads from the disc: it cannot be locked out from under it.
  const win::HANDLE volume =
      win::CreateFile("\\\\.\\E:", win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(volume, win::INVALID_HANDLE_VALUE);
  win::DWORD returned = 0;
  // Locking a volume fails while something else has it in use, so this failure shows that the
  // mount really holds the disc.
  EXPECT_FALSE(win::DeviceIoControl(volume, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_TRUE(Answered(CallControlMethod(a, "Pelorin::UnmountShare", {"x"}), "1"));
  // The same handle now gets the lock, so the mount was all that stood in the way.
  EXPECT_TRUE(win::DeviceIoControl(volume, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  win::CloseHandle(volume);
  EXPECT_EQ(PcShareUses(L"PELORIN_REMOTE"), 0);
  EXPECT_FALSE(unit_->Control().Mounted());

  // A unit that stops drops its connection.
  ASSERT_TRUE(Answered(Mount("guest"), "X"));
  EXPECT_EQ(PcShareUses(L"PELORIN_REMOTE"), 1);
  // No unmount is sent here; stopping alone must release the share.
  unit_->Stop();
  EXPECT_EQ(PcShareUses(L"PELORIN_REMOTE"), 0);
}

TEST_F(ShareMountTest, AnInstallerUsesEachDiscAndEndsAfterItsLast) {
  // Two discs with two polls each: the installer reports a mounted disc in use for two ShareInUse
  // calls, lets go on the third, and ends after the second disc.
  config_.control.installerDiscs = 2;
  config_.control.discUsePolls = 2;
  StartUnit();
  const std::string& a = config_.address;
  // Asking is not neutral: each call while a disc is mounted uses up one of its polls, so adding
  // or removing an inUse() shifts the results below.
  auto inUse = [&] { return Answered(CallControlMethod(a, "Pelorin::ShareInUse", {"x"}), "1"); };
  auto utility = [&] { return Answered(CallControlMethod(a, "Pelorin::IsUtilityMode", {}), "1"); };
  ASSERT_FALSE(Refused(CallControlMethod(a, "Pelorin::RunUtility", {"forvane.sh 'X:\\setup\\setup.exe'", ""})));
  // This poll comes before any mount and does not count against the first disc.
  EXPECT_FALSE(inUse());  // nothing mounted yet
  for (int disc = 0; disc < 2; ++disc) {
    ASSERT_TRUE(Answered(Mount("guest"), "X"));
    EXPECT_TRUE(inUse());
    EXPECT_TRUE(inUse());
    // Asking for the utility mode uses up no poll, so it can stand between the inUse() calls.
    EXPECT_TRUE(utility());
    EXPECT_FALSE(inUse());  // let go of this disc
    // After disc 0 the installer still waits for another, so utility mode stays on; after disc 1
    // it has finished.
    EXPECT_EQ(utility(), disc == 0);
    EXPECT_TRUE(Answered(CallControlMethod(a, "Pelorin::UnmountShare", {"x"}), "1"));
  }
  const auto runs = unit_->Control().Runs();
  // Changing discs continues the same run and does not start a second one.
  ASSERT_EQ(runs.size(), 1u);
  // The quotes are removed, the backslashes stay, and the empty second parameter adds no word.
  EXPECT_EQ(runs[0].words, (std::vector<std::string>{"forvane.sh", "X:\\setup\\setup.exe"}));
}

TEST_F(ShareMountTest, ACommandThatWouldRunMoreIsRefusedAndRunsNothing) {
  StartUnit();
  // The quote closes after the path, so the text behind the semicolon would be a second command.
  const std::string reply = CallControlMethod(config_.address, "Pelorin::RunUtility",
                                              {"forvane.sh 'c:\\My Documents\\di\\x'; reboot; ''", ""});
  EXPECT_TRUE(Refused(reply));
  // The whole line is turned down, including its first command, and utility mode stays off.
  EXPECT_TRUE(unit_->Control().Runs().empty());
  EXPECT_FALSE(unit_->Control().UtilityMode());
}
}  // namespace
