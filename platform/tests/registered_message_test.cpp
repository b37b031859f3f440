/*
 * Checks that RegisterWindowMessage gives a name one number, whatever its case, and that another
 * process on the same machine-state root gets that number too. The other tests cover refused names
 * and a range that is used up, the latter by writing the layer's message file by hand.
 */
#include "win/registered_message.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support.h"
#include "win/error.h"

using namespace win;

TEST(RegisteredMessage, OneNumberPerNameIgnoringCase) {
  UINT autoPlay = RegisterWindowMessage("QueryCancelAutoPlay");
  UINT other = RegisterWindowMessage("PelorinOther");
  EXPECT_GE(autoPlay, kFirstRegisteredMessage);
  EXPECT_GE(other, kFirstRegisteredMessage);
  EXPECT_NE(autoPlay, other);
  const struct {
    const char* name;
    UINT number;
  } cases[] = {{"QueryCancelAutoPlay", autoPlay}, {"querycancelautoplay", autoPlay}, {"PELORINOTHER", other}};
  for (const auto& c : cases) EXPECT_EQ(RegisterWindowMessage(c.name), c.number) << c.name;
}

TEST(RegisteredMessage, AnotherProcessOnTheSameRootGetsTheSameNumber) {
  UINT number = RegisterWindowMessage("QueryCancelAutoPlay");
  ASSERT_NE(number, 0u);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit code and leaves with _exit, so it does not run the rest of
  // the test program.
  if (child == 0) _exit(RegisterWindowMessage("QUERYCANCELAUTOPLAY") == number ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(RegisteredMessage, RefusedNames) {
  const char* names[] = {nullptr, "", "line\nbreak"};
  for (const char* name : names) {
    // Cleared so that an error left by the previous name cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(RegisterWindowMessage(name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST(RegisteredMessage, NoNumberBeyondTheRange) {
  const std::string folder = testsupport::WinRoot() + "/window";
  std::filesystem::create_directories(folder);
  // Seeds a record that already holds the last number, 65535: the known name still resolves, but a
  // new one has no number left.
  ASSERT_TRUE(testsupport::WriteFile(folder + "/messages", "name=Last\nnumber=65535\n\n"));
  EXPECT_EQ(RegisterWindowMessage("last"), kLastRegisteredMessage);
  SetLastError(0);
  EXPECT_EQ(RegisterWindowMessage("OneMore"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}
