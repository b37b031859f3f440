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
