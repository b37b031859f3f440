#include "win/sync_handles.h"

#include <gtest/gtest.h>

#include "win/error.h"

namespace {

TEST(SyncHandlesTest, UnnamedObjectsAreMadeAndClosed) {
  win::HANDLE mutex = win::CreateMutex(nullptr, win::FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_NE(win::LookupHandle(mutex, win::kMutexHandleKind), nullptr);
  EXPECT_EQ(win::LookupHandle(mutex, win::kSemaphoreHandleKind), nullptr);
  EXPECT_TRUE(win::CloseHandle(mutex));
  EXPECT_FALSE(win::CloseHandle(mutex));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);

  win::HANDLE semaphore = win::CreateSemaphore(nullptr, 1, 1, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_NE(win::LookupHandle(semaphore, win::kSemaphoreHandleKind), nullptr);
  EXPECT_TRUE(win::CloseHandle(semaphore));
}

TEST(SyncHandlesTest, BadArgumentsAreRefused) {
  struct Case {
    win::LONG initial;
    win::LONG maximum;
  };
  for (Case c : {Case{2, 1}, Case{-1, 1}, Case{0, 0}}) {
    EXPECT_EQ(win::CreateSemaphore(nullptr, c.initial, c.maximum, nullptr), nullptr);
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(win::CreateSemaphore(nullptr, 1, 1, "Named"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);
}

}  // namespace
