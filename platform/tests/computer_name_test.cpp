/*
 * Checks that the computer name comes from the host or from an override set by a test, and how the
 * caller's buffer size is handled. A helper reads the name through the public call, so the tests
 * see what a program would. An override holds until it is cleared or everything is reset, and a
 * forked child sees it too.
 */
#include "win/computer_name.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "win/error.h"
#include "win/testing/computer_name.h"
#include "win/testing/reset.h"

using namespace win;

namespace {

std::string ComputerName() {
  char buffer[128] = {};
  DWORD size = sizeof buffer;
  EXPECT_TRUE(GetComputerName(buffer, &size));
  EXPECT_EQ(size, std::strlen(buffer));
  return buffer;
}

}  // namespace

TEST(ComputerName, HostNameInCapitalsUnlessATestSetsOne) {
  // Read before an override exists, so it can serve as the value that must come back after
  // clearing and after ResetAll.
  std::string host = ComputerName();
  EXPECT_FALSE(host.empty());
  EXPECT_LE(host.size(), MAX_COMPUTERNAME_LENGTH);
  for (char c : host) {
    EXPECT_NE(c, '.');
    EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << host;
  }
  ASSERT_TRUE(win::testing::SetComputerNameOverride("STUDIO-PC"));
  EXPECT_EQ(ComputerName(), "STUDIO-PC");
  ASSERT_TRUE(win::testing::SetComputerNameOverride(""));
  EXPECT_EQ(ComputerName(), host);
  ASSERT_TRUE(win::testing::SetComputerNameOverride("STUDIO-PC"));
  win::testing::ResetAll();
  EXPECT_EQ(ComputerName(), host);
}

TEST(ComputerName, BufferSizes) {
  ASSERT_TRUE(win::testing::SetComputerNameOverride("STUDIO-PC"));  // 9 characters
  // Nine characters need ten with the terminator. A refused call reports 10, the space needed; a
  // successful one reports 9, the length alone.
  const struct {
    DWORD size;
    BOOL ok;
    DWORD sizeAfter;
  } cases[] = {{0, FALSE, 10}, {9, FALSE, 10}, {10, TRUE, 9}, {128, TRUE, 9}};
  for (const auto& c : cases) {
    char buffer[128] = "untouched";
    DWORD size = c.size;
    SetLastError(0);
    EXPECT_EQ(GetComputerName(c.size ? buffer : nullptr, &size), c.ok) << c.size;
    EXPECT_EQ(size, c.sizeAfter) << c.size;
    EXPECT_EQ(std::string(buffer), c.ok ? "STUDIO-PC" : "untouched") << c.size;
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW) << c.size;
    }
  }
}

TEST(ComputerName, UnfitNamesAreRefused) {
  ASSERT_TRUE(win::testing::SetComputerNameOverride("STUDIO-PC"));
  // The first name has 16 characters, one above the limit of 15; the others fit but hold a
  // character that is refused.
  for (const char* name : {"SIXTEEN-LETTERS-", "TWO WORDS", "A\\B", "A/B", "A\nB", "A:B"})
    EXPECT_FALSE(win::testing::SetComputerNameOverride(name)) << name;
  EXPECT_EQ(ComputerName(), "STUDIO-PC");
}

TEST(ComputerName, EveryProcessOnTheRootSeesTheName) {
  ASSERT_TRUE(win::testing::SetComputerNameOverride("STUDIO-PC"));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char buffer[32] = {};
    DWORD size = sizeof buffer;
    // The child reports through its exit status, and _exit keeps it from running the parent's exit
    // handlers.
    _exit(GetComputerName(buffer, &size) && std::string(buffer) == "STUDIO-PC" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
