// Which programs found beside a plug-in or on a path count as the person's own system's:
// one another user could put or change on the way is passed over. Run as root, other
// users are stood in for by ids no account has.
#include "win/program_trust.h"

#include <acl/libacl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "scoped_variable.h"
#include "test_support.h"
#include "win/program_search.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

// An id no account or group of this system has.
uid_t UnusedUserId() {
  uid_t id = 54321;
  while (getpwuid(id)) ++id;
  return id;
}

gid_t UnusedGroupId() {
  gid_t id = 54321;
  while (getgrgid(id)) ++id;
  return id;
}

// Gives `path` the access list `text` ("u:54321:rwx" style entries beside the owner's,
// group's and everyone's); false where the file system keeps none.
bool SetAccessList(const std::string& path, const std::string& text) {
  acl_t list = acl_from_text(text.c_str());
  if (!list) return false;
  const bool set = acl_set_file(path.c_str(), ACL_TYPE_ACCESS, list) == 0;
  acl_free(list);
  return set;
}

std::string PlaceProgram(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  testsupport::WriteFile(path, "#!/bin/sh\nexit 0\n");
  chmod(path.c_str(), 0755);
  return path;
}

// What is done to the place a program lies in, below a closed folder of the test's own.
enum class Change {
  kNone,
  kFolderOpenToAll,          // the folder mode 0777
  kFolderOpenToGroup,        // 0775, the group another's
  kFolderOpenToOwnGroup,     // 0775, the group the person's own
  kStickyFolderOpenToAll,    // 1777, like /tmp
  kFolderOfAnother,          // the folder owned by another user
  kProgramOfAnother,         // the program owned by another user
  kProgramOpenToAll,         // the program mode 0777
  kLinkFromOpenFolder,       // a link in an open folder to the program
  kLinkToOpenFolder,         // a link in a closed folder to a program in an open one
  kLinkOnALinksWay,          // a link to a link in an open folder, which leads to the program
  kLinkOfAnotherInSticky,    // another user's link in a sticky folder open to all, to the program
  kFolderListedForAnother,   // mode bits closed, the access list lets another user write
  kFolderListedForGroup,     // the same for another group
  kFolderListedButMasked,    // another user listed with write, the list's mask without it
  kFolderListedForPerson,    // the person listed with write
  kProgramListedForAnother,  // the program's access list lets another user write
};

struct TrustCase {
  const char* name;
  Change change;
  const char* why;  // the start of the reason after the path, or null: trusted
};

void PrintTo(const TrustCase& c, std::ostream* out) { *out << c.name; }

class ProgramTrustTest : public ::testing::TestWithParam<TrustCase> {};

TEST_P(ProgramTrustTest, PassesOverWhatAnotherUserCouldChange) {
  const TrustCase& c = GetParam();
  const std::string root = testsupport::WinRoot() + "/trust";
  const std::string folder = root + "/plug-ins";
  std::string program = PlaceProgram(folder + "/PelorinRemoteControl");
  std::string changed = folder;  // what the reason names
  const auto list = [&](const std::string& path, const std::string& entries) {
    if (!SetAccessList(path, "u::rwx,g::r-x,o::r-x," + entries)) GTEST_SKIP() << "no access lists here";
  };
  switch (c.change) {
    case Change::kNone:
      break;
    case Change::kFolderOpenToAll:
      chmod(folder.c_str(), 0777);
      break;
    case Change::kFolderOpenToGroup:
      ASSERT_EQ(chown(folder.c_str(), getuid(), UnusedGroupId()), 0);
      chmod(folder.c_str(), 0775);
      break;
    case Change::kFolderOpenToOwnGroup:
      // Debian gives each user a group of their own: root's is "root", with no members.
      ASSERT_EQ(chown(folder.c_str(), getuid(), getgid()), 0);
      chmod(folder.c_str(), 0775);
      break;
    case Change::kStickyFolderOpenToAll:
      chmod(folder.c_str(), 01777);
      break;
    case Change::kFolderOfAnother:
      ASSERT_EQ(chown(folder.c_str(), UnusedUserId(), getgid()), 0);
      break;
    case Change::kProgramOfAnother:
      ASSERT_EQ(chown(program.c_str(), UnusedUserId(), getgid()), 0);
      changed = program;
      break;
    case Change::kProgramOpenToAll:
      chmod(program.c_str(), 0777);
      changed = program;
      break;
    case Change::kLinkFromOpenFolder: {
      const std::string open = root + "/open";
      fs::create_directories(open);
      chmod(open.c_str(), 0777);
      fs::create_symlink(program, open + "/PelorinRemoteControl");
      program = open + "/PelorinRemoteControl";
      changed = open;
      break;
    }
    case Change::kLinkToOpenFolder: {
      const std::string open = root + "/open";
      const std::string target = PlaceProgram(open + "/real");
      chmod(open.c_str(), 0777);
      fs::remove(program);
      fs::create_symlink(target, program);
      changed = open;
      break;
    }
    case Change::kLinkOnALinksWay: {
      const std::string open = root + "/open";
      fs::create_directories(open);
      chmod(open.c_str(), 0777);
      fs::create_symlink(program, open + "/hop");
      program = folder + "/via-open";
      fs::create_symlink(open + "/hop", program);
      changed = open;
      break;
    }
    case Change::kLinkOfAnotherInSticky: {
      const std::string shared = root + "/shared";
      fs::create_directories(shared);
      chmod(shared.c_str(), 01777);
      const std::string link = shared + "/PelorinRemoteControl";
      fs::create_symlink(program, link);
      ASSERT_EQ(lchown(link.c_str(), UnusedUserId(), getgid()), 0);
      program = changed = link;
      break;
    }
    case Change::kFolderListedForAnother:
      list(folder, "u:" + std::to_string(UnusedUserId()) + ":rwx,m::rwx");
      break;
    case Change::kFolderListedForGroup:
      list(folder, "g:" + std::to_string(UnusedGroupId()) + ":rwx,m::rwx");
      break;
    case Change::kFolderListedButMasked:
      list(folder, "u:" + std::to_string(UnusedUserId()) + ":rwx,m::r-x");
      break;
    case Change::kFolderListedForPerson:
      list(folder, "u:" + std::to_string(getuid()) + ":rwx,m::rwx");
      break;
    case Change::kProgramListedForAnother:
      list(program, "u:" + std::to_string(UnusedUserId()) + ":rw-,m::rw-");
      changed = program;
      break;
  }
  if (IsSkipped()) return;
  const std::string why = win::WhyNotTrusted(program);
  if (!c.why) {
    EXPECT_EQ(why, "");
    EXPECT_TRUE(win::IsRunnableFile(program));
    return;
  }
  EXPECT_THAT(why, ::testing::StartsWith(changed + " " + c.why));
  EXPECT_FALSE(win::IsRunnableFile(program));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramTrustTest,
    ::testing::Values(
        TrustCase{"closed folder", Change::kNone, nullptr},
        TrustCase{"folder open to all", Change::kFolderOpenToAll, "can be written by other users"},
        TrustCase{"folder open to another group", Change::kFolderOpenToGroup, "can be written by other users"},
        TrustCase{"folder open to the person's own group", Change::kFolderOpenToOwnGroup, nullptr},
        TrustCase{"sticky folder open to all", Change::kStickyFolderOpenToAll, nullptr},
        TrustCase{"folder of another user", Change::kFolderOfAnother, "belongs to user"},
        TrustCase{"program of another user", Change::kProgramOfAnother, "belongs to user"},
        TrustCase{"program open to all", Change::kProgramOpenToAll, "can be written by other users"},
        TrustCase{"link from an open folder", Change::kLinkFromOpenFolder, "can be written by other users"},
        TrustCase{"link into an open folder", Change::kLinkToOpenFolder, "can be written by other users"},
        TrustCase{"link through a link in an open folder", Change::kLinkOnALinksWay, "can be written by other users"},
        // Its owner could swap it between the check and the start.
        TrustCase{"another user's link in a sticky folder", Change::kLinkOfAnotherInSticky, "belongs to user"},
        TrustCase{"folder another user may write by its access list", Change::kFolderListedForAnother,
                  "can be written by other users (its access list lets user"},
        TrustCase{"folder another group may write by its access list", Change::kFolderListedForGroup,
                  "can be written by other users (its access list lets group"},
        TrustCase{"folder listed for another user, masked", Change::kFolderListedButMasked, nullptr},
        TrustCase{"folder listed for the person", Change::kFolderListedForPerson, nullptr},
        TrustCase{"program another user may write by its access list", Change::kProgramListedForAnother,
                  "can be written by other users (its access list lets user"}));

TEST(ProgramTrust, ARelativePathIsNeverTrusted) {
  EXPECT_NE(win::WhyNotTrusted("bin/PelorinRemoteControl"), "");
  EXPECT_NE(win::WhyNotTrusted(""), "");
}

// The searches go on past a planted program to the next place, and take a registered
// one only when it is the person's system's.
TEST(ProgramTrust, SearchesGoOnPastAProgramAnotherUserCouldChange) {
  const std::string root = testsupport::WinRoot() + "/search";
  const std::string planted = PlaceProgram(root + "/shared/placedprogram");
  const std::string own = PlaceProgram(root + "/own/placedprogram");
  chmod((root + "/shared").c_str(), 0777);
  const testsupport::ScopedVariable path("PATH", (root + "/shared:" + root + "/own").c_str());
  EXPECT_EQ(win::FindOnSearchPath("placedprogram"), own);

  win::HKEY key = nullptr;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER,
                                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\placedprogram.exe", 0,
                                nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  ASSERT_EQ(win::RegSetValueEx(key, nullptr, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(planted.c_str()),
                               static_cast<win::DWORD>(planted.size() + 1)),
            0);
  win::RegCloseKey(key);
  EXPECT_EQ(win::AppPathsProgram("placedprogram"), "");
}

}  // namespace
