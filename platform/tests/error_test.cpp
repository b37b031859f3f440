/*
 * Checks that the last-error value belongs to the thread that set it, and how error codes become
 * message text.
 */
#include "win/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

using namespace win;

TEST(LastError, IsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at 1234 so that ERROR_SUCCESS can only come from the new thread's own read.
  DWORD seenElsewhere = 1234;
  std::thread([&] { seenElsewhere = GetLastError(); }).join();
  EXPECT_EQ(seenElsewhere, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, FormatMessageGivesTextOrFailsCleanly) {
  char buf[256];
  DWORD n = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buf, sizeof buf, nullptr);
  EXPECT_EQ(std::string(buf, n), "The system cannot find the file specified.");
  // Four bytes cannot hold the sentence, so the call must return 0 instead of a cut-off text.
  char tiny[4];
  EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, tiny, sizeof tiny, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 99999, 0, buf, sizeof buf, nullptr), 0u);
  EXPECT_EQ(ErrorText(99999), "Unknown error 99999");
  EXPECT_EQ(SetLastErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
}
