// Drives, volume information and volume control over the drive table under $WIN_ROOT.
#include "win/volume.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "win/error.h"
#include "win/handle.h"
#include "win/paths.h"
#include "win/testing/volumes.h"

namespace {

namespace fs = std::filesystem;
using win::testing::AddDrive;
using win::testing::InsertDisc;
using win::testing::VolumeSteps;

// Each file is written with its own relative name as its content, and the returned path is the one
// InsertDisc takes as the disc's folder.
std::string MakeDiscFolder(const std::string& name, const std::vector<std::string>& files) {
  const std::string folder = win::WinRoot() + "/discs/" + name;
  for (const std::string& file : files) {
    // The stream creates a file but no folders, so for "setup/setup.exe" the "setup" folder has to
    // exist first.
    fs::create_directories(fs::path(folder + "/" + file).parent_path());
    std::ofstream(folder + "/" + file) << file;
  }
  // With an empty file list the loop creates nothing, so the folder is made here; after a
  // non-empty list this changes nothing.
  fs::create_directories(folder);
  return folder;
}

// Splits the NUL-separated list into its roots. The buffer must hold the whole list, since for one
// too small the call returns the size needed instead of the length written.
std::vector<std::string> DriveStrings() {
  char buffer[1024];
  const win::DWORD length = win::GetLogicalDriveStrings(sizeof(buffer), buffer);
  std::vector<std::string> roots;
  // Each step skips one root and its NUL. Two roots of five characters give a length of 12, so the
  // loop reads at 0 and 6 and stops at 12. The length leaves out the list's final NUL; were it
  // counted, an empty root would be added at the end.
  for (win::DWORD at = 0; at < length; at += static_cast<win::DWORD>(roots.back().size()) + 1)
    roots.emplace_back(buffer + at);
  return roots;
}

class VolumeTest : public ::testing::Test {
 protected:
  // The drives are added as E, C, G, out of letter order, so that the listing test can tell
  // sorting from the order of adding. C is the fixed drive between two disc drives, and no disc is
  // in at the start.
  void SetUp() override {
    cdrom_ = AddDrive('E', win::DRIVE_CDROM);
    fixed_ = AddDrive('C', win::DRIVE_FIXED);
    second_ = AddDrive('G', win::DRIVE_CDROM);
  }
  std::string cdrom_, fixed_, second_;
};

TEST_F(VolumeTest, DrivesAreListedInLetterOrderWithTheirTypes) {
  EXPECT_EQ(DriveStrings(), (std::vector<std::string>{fixed_, cdrom_, second_}));
  EXPECT_EQ(cdrom_, win::WinRoot() + "/drives/E/");

  // Too small a buffer: the size the list needs, final NUL included.
  char small[4];
  // The 3 is one NUL for each root and the 1 is the NUL that ends the list. A successful call's
  // length, as DriveStrings uses it, does not include that last one.
  const std::string::size_type needed = fixed_.size() + cdrom_.size() + second_.size() + 3 + 1;
  EXPECT_EQ(win::GetLogicalDriveStrings(sizeof(small), small), needed);

  struct Case {
    std::string root;
    win::UINT type;
  };
  // A root is recognised with or without its trailing slash. A path below the root, a letter that
  // was not added and an empty string all answer DRIVE_NO_ROOT_DIR, so that value covers both a
  // missing drive and a path that is no root.
  const Case cases[] = {
      {cdrom_, win::DRIVE_CDROM},
      {cdrom_.substr(0, cdrom_.size() - 1), win::DRIVE_CDROM},
      {fixed_, win::DRIVE_FIXED},
      {cdrom_ + "setup", win::DRIVE_NO_ROOT_DIR},
      {win::WinRoot() + "/drives/Q/", win::DRIVE_NO_ROOT_DIR},
      {"", win::DRIVE_NO_ROOT_DIR},
  };
  for (const Case& c : cases) EXPECT_EQ(win::GetDriveType(c.root.c_str()), c.type) << c.root;

  win::testing::FailLogicalDriveStrings(true);
  char buffer[1024];
  // Cleared first, so the ENOMEDIUM checked below can only have been set by the failing call.
  errno = 0;
  EXPECT_EQ(win::GetLogicalDriveStrings(sizeof(buffer), buffer), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_READY);
  EXPECT_EQ(errno, ENOMEDIUM);  // what the toolkit's system-error log shows
  // Switched back so that later listings work again. The checks above are EXPECTs, which do not
  // leave the test on failure, so this line is still reached.
  win::testing::FailLogicalDriveStrings(false);
}

TEST_F(VolumeTest, APathLeadsToTheRootOfItsDrive) {
  struct Case {
    std::string path;
    std::string root;  // empty: on no drive
  };
  // The path need not exist: "not/there/yet" still leads to E. Dots are resolved before the drive
  // is chosen, so E/../C/Windows belongs to C. A folder under drives counts only if it is a drive
  // that was added, which rules out both Q and EE.
  const Case cases[] = {
      {cdrom_ + "setup/setup.exe", cdrom_},
      {cdrom_ + "not/there/yet", cdrom_},
      {cdrom_, cdrom_},
      {cdrom_.substr(0, cdrom_.size() - 1), cdrom_},
      {cdrom_ + "../C/Windows", fixed_},
      {win::WinRoot() + "/drives/Q/x", ""},
      {win::WinRoot() + "/drives/EE/x", ""},
      {"/tmp/x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    char root[1024] = "unchanged";
    // Without this reset, the ERROR_PATH_NOT_FOUND left by one failing row could satisfy the check
    // of the next.
    win::SetLastError(0);
    EXPECT_EQ(win::GetVolumePathName(c.path.c_str(), root, sizeof(root)), c.root.empty() ? win::FALSE : win::TRUE)
        << c.path;
    if (c.root.empty()) {
      EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND) << c.path;
    } else {
      EXPECT_EQ(std::string(root), c.root) << c.path;
    }
  }
  // The "/drives/E/" part alone is ten characters, so four bytes cannot hold the root wherever
  // $WIN_ROOT lies.
  char tiny[4];
  EXPECT_FALSE(win::GetVolumePathName(cdrom_.c_str(), tiny, sizeof(tiny)));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(VolumeTest, ADiscBringsItsFilesAndLabelAndAnotherReplacesIt) {
  char label[261];
  // The drive is known but empty, and that is ERROR_NOT_READY, as distinct from the
  // ERROR_PATH_NOT_FOUND given below for a path that is no root.
  EXPECT_FALSE(win::GetVolumeInformation(cdrom_.c_str(), label, sizeof(label), nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_READY);

  // The second file's name starts with a dot, to show that such files come with the disc as well.
  ASSERT_TRUE(InsertDisc('E', MakeDiscFolder("A", {"setup/setup.exe", ".hidden"}), "DISC_A"));
  EXPECT_TRUE(fs::exists(cdrom_ + "setup/setup.exe"));
  EXPECT_TRUE(fs::exists(cdrom_ + ".hidden"));
  win::DWORD serial = 0;
  char system[16];
  ASSERT_TRUE(win::GetVolumeInformation(cdrom_.c_str(), label, sizeof(label), &serial, nullptr, nullptr, system,
                                        sizeof(system)));
  EXPECT_STREQ(label, "DISC_A");
  EXPECT_STREQ(system, "CDFS");

  // The lower-case letter names the same drive. Disc A was not ejected first, so the insertion has
  // to take its files away as well as bring its own, which the missing "setup" shows.
  ASSERT_TRUE(InsertDisc('e', MakeDiscFolder("B", {"data/b.bin"}), "DISC_B"));
  EXPECT_FALSE(fs::exists(cdrom_ + "setup"));
  EXPECT_TRUE(fs::exists(cdrom_ + "data/b.bin"));
  ASSERT_TRUE(win::GetVolumeInformation(cdrom_.c_str(), label, sizeof(label), nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_STREQ(label, "DISC_B");

  // "DISC_B" needs seven bytes with its NUL, so three are refused with an error and no shortened
  // label is accepted.
  char small[3];
  EXPECT_FALSE(win::GetVolumeInformation(cdrom_.c_str(), small, sizeof(small), nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INSUFFICIENT_BUFFER);
  // The "data" folder does exist on disc B, so the refusal is for its not being a root.
  EXPECT_FALSE(win::GetVolumeInformation((cdrom_ + "data").c_str(), label, sizeof(label), nullptr, nullptr, nullptr,
                                         nullptr, 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_PATH_NOT_FOUND);
  // The folder exists even without files, so it is the unknown letter that makes this fail. In the
  // next check the drive is known and the folder is missing.
  EXPECT_FALSE(InsertDisc('Q', MakeDiscFolder("C", {}), "DISC_C"));
  EXPECT_FALSE(InsertDisc('E', win::WinRoot() + "/discs/missing", "DISC_C"));
}

TEST_F(VolumeTest, OnlyVolumeDevicesOfKnownDrivesOpen) {
  struct Case {
    const char* name;
    win::DWORD disposition;
    win::DWORD error;  // 0: opens
  };
  // Only the device prefix, one letter in either case and a colon name a volume; a trailing
  // backslash, a bare "E:" or a digit is not found. The last row repeats the name that opens in
  // the first, so its error comes from the disposition alone.
  const Case cases[] = {
      {R"(\\.\E:)", win::OPEN_EXISTING, 0},
      {R"(\\.\g:)", win::OPEN_EXISTING, 0},
      {R"(\\.\Q:)", win::OPEN_EXISTING, win::ERROR_FILE_NOT_FOUND},
      {R"(\\.\E:\)", win::OPEN_EXISTING, win::ERROR_FILE_NOT_FOUND},
      {"E:", win::OPEN_EXISTING, win::ERROR_FILE_NOT_FOUND},
      {R"(\\.\1:)", win::OPEN_EXISTING, win::ERROR_FILE_NOT_FOUND},
      {R"(\\.\E:)", 2, win::ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    win::HANDLE volume = win::CreateFile(c.name, win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                         nullptr, c.disposition, 0, nullptr);
    // Zero marks the rows that must open; only these own a handle, which is closed again here.
    if (c.error == 0) {
      EXPECT_NE(volume, win::INVALID_HANDLE_VALUE) << c.name;
      EXPECT_TRUE(win::CloseHandle(volume)) << c.name;
    } else {
      EXPECT_EQ(volume, win::INVALID_HANDLE_VALUE) << c.name;
      EXPECT_EQ(win::GetLastError(), c.error) << c.name;
    }
  }
}

// Lock, dismount, allow removal and eject, as a program releases a disc; a disc in use
// refuses the lock and the eject and stays in.
TEST_F(VolumeTest, AFreeDiscEjectsAndADiscInUseStaysIn) {
  struct Case {
    bool inUse;
    win::BOOL locks;
    win::BOOL ejects;
    std::vector<std::string> steps;
  };
  // The refused lock does not stop the later requests: dismounting and allowing removal still
  // succeed on a disc in use, and the eject is refused by itself. "unlock" appears only where a
  // lock was taken.
  const Case cases[] = {
      {false, win::TRUE, win::TRUE, {"lock", "dismount", "allow removal", "eject", "unlock"}},
      {true, win::FALSE, win::FALSE, {"lock refused", "dismount", "allow removal", "eject refused"}},
  };
  for (const Case& c : cases) {
    // The drive is added again for each case, because the second list of expected steps holds
    // nothing from the first run. The disc goes in again too, since the first case ejects it.
    AddDrive('E', win::DRIVE_CDROM);
    ASSERT_TRUE(InsertDisc('E', MakeDiscFolder("A", {"setup/setup.exe"}), "DISC_A"));
    win::testing::SetDiscInUse('E', c.inUse);
    win::HANDLE volume = win::CreateFile(R"(\\.\E:)", win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                         nullptr, win::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(volume, win::INVALID_HANDLE_VALUE);
    // Starts at a value other than zero, so the check below proves that the call wrote the count,
    // even when it refused the lock.
    win::DWORD bytes = 7;
    EXPECT_EQ(win::DeviceIoControl(volume, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &bytes, nullptr), c.locks)
        << c.inUse;
    if (!c.locks) {
      EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(win::DeviceIoControl(volume, win::FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &bytes, nullptr));
    // A zero member means that removal is not prevented, so this request allows it.
    win::PREVENT_MEDIA_REMOVAL allow{0};
    EXPECT_TRUE(win::DeviceIoControl(volume, win::IOCTL_STORAGE_MEDIA_REMOVAL, &allow, sizeof(allow), nullptr, 0,
                                     &bytes, nullptr));
    EXPECT_EQ(win::DeviceIoControl(volume, win::IOCTL_STORAGE_EJECT_MEDIA, nullptr, 0, nullptr, 0, &bytes, nullptr),
              c.ejects);
    // No unlock request is sent above. The "unlock" step expected for the free disc comes from
    // closing the handle, so the steps are read only after this.
    EXPECT_TRUE(win::CloseHandle(volume));
    EXPECT_EQ(VolumeSteps('E'), c.steps) << c.inUse;
    // The root kept from SetUp is still good, since adding E again yields the same path. The files
    // and the volume information must go together with the disc, or both remain.
    EXPECT_EQ(fs::exists(cdrom_ + "setup/setup.exe"), !c.ejects) << c.inUse;
    char label[261];
    EXPECT_EQ(win::GetVolumeInformation(cdrom_.c_str(), label, sizeof(label), nullptr, nullptr, nullptr, nullptr, 0),
              !c.ejects)
        << c.inUse;
  }
}

TEST_F(VolumeTest, VolumeControlRefusesWhatItCannotDo) {
  // Drive E has no disc here, yet its device opens: being empty matters only to the requests that
  // need a disc.
  win::HANDLE volume = win::CreateFile(R"(\\.\E:)", win::GENERIC_READ, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE,
                                       nullptr, win::OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(volume, win::INVALID_HANDLE_VALUE);
  struct Case {
    win::DWORD code;
    win::DWORD error;
  };
  // All rows are sent without input, output or a byte count, so each error comes from the request
  // itself or from the state of the drive. Nothing was locked, which is why the unlock is refused.
  const Case cases[] = {
      {win::IOCTL_STORAGE_EJECT_MEDIA, win::ERROR_NOT_READY},  // no disc in
      {win::FSCTL_UNLOCK_VOLUME, win::ERROR_NOT_LOCKED},
      {win::IOCTL_STORAGE_MEDIA_REMOVAL, win::ERROR_INVALID_PARAMETER},  // no input
      {0x12345678u, win::ERROR_INVALID_FUNCTION},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(win::DeviceIoControl(volume, c.code, nullptr, 0, nullptr, 0, nullptr, nullptr)) << c.code;
    EXPECT_EQ(win::GetLastError(), c.error) << c.code;
  }
  EXPECT_TRUE(win::CloseHandle(volume));
  // The closed handle is used on purpose: it must be refused as a handle before the request is
  // considered.
  EXPECT_FALSE(win::DeviceIoControl(volume, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

}  // namespace
