// Finding the CD/DVD drive that holds an installer, on the platform's drives.
// The platform's headers come first: the toolkit's headers define TRUE and FALSE as macros.
#include "win/handle.h"
#include "win/testing/prompts.h"
#include "win/testing/volumes.h"
#include "win/volume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/log.h>

#include "OpticalHandler.h"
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

class OpticalTest : public testing::Test {
 protected:
  void SetUp() override {
    remotetest::StartConsoleToolkit();
    win::prompts::Reset();
    previous_ = wxLog::SetActiveTarget(&log_);
  }
  void TearDown() override {
    wxLog::SetActiveTarget(previous_);
    win::prompts::Reset();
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
    EXPECT_EQ(handler.HasDisc(), c.found != 0) << c.name;  // the disc root is remembered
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

}  // namespace
