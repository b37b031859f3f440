// Which display a test uses: the one ctest allocated from its resource `display`, and the
// turn on it, locked in the folder the test run names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "scoped_variable.h"
#include "test_support.h"

namespace {

using testsupport::ScopedVariable;

struct AllocationCase {
  const char* label;
  const char* count;
  const char* group0;
  const char* group1;
  const char* display;
};

TEST(AllocatedDisplay, ReadsTheDisplayFromCtestsAllocation) {
  const AllocationCase cases[] = {
      {"no allocation", nullptr, "id:x99,slots:1", nullptr, ""},
      {"one display", "1", "id:x99,slots:1", nullptr, ":99"},
      {"the display in the second group", "2", nullptr, "id:x7,slots:1", ":7"},
      {"no slots named", "1", "id:x12", nullptr, ":12"},
      {"an id of another kind", "1", "id:gpu0,slots:1", nullptr, ""},
      {"no number", "1", "id:x,slots:1", nullptr, ""},
      {"a screen after the number", "1", "id:x5_0,slots:1", nullptr, ""},
  };
  for (const AllocationCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedVariable count("CTEST_RESOURCE_GROUP_COUNT", c.count);
    ScopedVariable group0("CTEST_RESOURCE_GROUP_0_DISPLAY", c.group0);
    ScopedVariable group1("CTEST_RESOURCE_GROUP_1_DISPLAY", c.group1);
    EXPECT_EQ(testsupport::AllocatedDisplay(), c.display);
  }
}

// Display numbers repeat in other network namespaces, so the turn must be locked in the
// folder of the run whose display it is, not in one every run shares.
TEST(DisplayTurn, IsLockedInTheFolderTheRunNames) {
  const std::string folder = testsupport::WinRoot() + "/display-locks";
  std::filesystem::create_directories(folder);
  ScopedVariable locks("PELORIN_TEST_DISPLAY_LOCKS", folder.c_str());
  std::string why;
  ASSERT_TRUE(testsupport::TakeDisplayTurn(":4242", &why)) << why;
  const std::string lock = folder + "/display:4242.lock";
  ASSERT_TRUE(std::filesystem::exists(lock));
  // The turn lasts: another open file of the lock cannot take it.
  const int other = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  close(other);
  // The cases of a suite in one process share its turn: asked again, it is there at once.
  EXPECT_TRUE(testsupport::TakeDisplayTurn(":4242", &why)) << why;
}

}  // namespace
