// Named mutexes as the single-instance rule uses them: the first holder gets the name,
// later ones see ERROR_ALREADY_EXISTS until it is closed.
#include <gtest/gtest.h>

#include "win/error.h"
#include "win/handle.h"
#include "win/sync_handles.h"

namespace {

TEST(NamedMutexTest, SecondHolderSeesTheNameTakenUntilTheFirstCloses) {
  win::SetLastError(77);
  win::HANDLE first = win::CreateMutex(nullptr, win::TRUE, "TOLVANE");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(win::GetLastError(), 0u);

  win::HANDLE second = win::CreateMutex(nullptr, win::TRUE, "TOLVANE");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(win::CloseHandle(second));

  // Other names, including ones with path characters, are separate.
  win::HANDLE other = win::CreateMutex(nullptr, win::TRUE, "Global\\..\\TOLVANE");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(win::GetLastError(), 0u);
  EXPECT_TRUE(win::CloseHandle(other));

  EXPECT_TRUE(win::CloseHandle(first));
  win::HANDLE again = win::CreateMutex(nullptr, win::TRUE, "TOLVANE");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(win::GetLastError(), 0u);
  EXPECT_TRUE(win::CloseHandle(again));
}

}  // namespace

namespace {

// A handle that found the name taken owns nothing, and its wait takes the name once the
// holder has closed it.
TEST(NamedMutexTest, AWaitOnATakenNameTakesItOnceTheHolderCloses) {
  win::HANDLE first = win::CreateMutex(nullptr, win::TRUE, "SONDREL");
  ASSERT_NE(first, nullptr);
  win::HANDLE second = win::CreateMutex(nullptr, win::TRUE, "SONDREL");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(win::ReleaseMutex(second));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);
  EXPECT_EQ(win::WaitForSingleObject(second, 0), win::WAIT_TIMEOUT);

  EXPECT_TRUE(win::ReleaseMutex(first));
  EXPECT_EQ(win::WaitForSingleObject(second, 0), win::WAIT_TIMEOUT);  // the name stays with the open handle
  EXPECT_TRUE(win::CloseHandle(first));
  EXPECT_EQ(win::WaitForSingleObject(second, 0), win::WAIT_OBJECT_0);
  win::HANDLE third = win::CreateMutex(nullptr, win::FALSE, "SONDREL");
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(win::ReleaseMutex(second));
  EXPECT_TRUE(win::CloseHandle(third));
  EXPECT_TRUE(win::CloseHandle(second));
}

}  // namespace
