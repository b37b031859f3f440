/*
 * Exercises the logging and reporting side of the foundation library by catching what reaches
 * stderr, a log file or the recorded message boxes. The stderr tests start a capture, make the
 * call and then fetch the text, and fetching it also ends the capture. Two tests hold a logger's
 * lock on a second thread to show how writing and closing behave under contention. The shared
 * logger, the prompt history and the raised flag of VException belong to the whole process, so the
 * tests that use the last two put them into a known state first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "AlertMessage.h"
#include "VCriticalSection.h"
#include "VData.h"
#include "VException.h"
#include "VLog.h"
#include "VLogFile.h"
#include "VString.h"
#include "test_support.h"
#include "win/prompt.h"
#include "win/testing/prompts.h"

using namespace VFoundation;

namespace {

// An empty name gives the folder itself with its trailing slash, which the path length test builds
// on.
std::string TempPath(const char* name) { return testsupport::WinRoot() + "/tmp/" + name; }

TEST(LogTest, LogFormatsOneLine) {
  testing::internal::CaptureStderr();
  VLog::Log("%i classes failed to initialize.\n", 3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "3 classes failed to initialize.\n");
}

TEST(LogTest, WriteAddsOneNewlineAndTakesTextVerbatim) {
  VLog* logger = VLog::Shared();
  ASSERT_NE(logger, nullptr);
  EXPECT_EQ(VLog::Shared(), logger);
  struct Case {
    const char* text;
    const char* written;
  };
  // A newline is added just when the text lacks one, and empty text writes nothing at all, not
  // even the newline. The last row would come out changed if the text were ever used as a format
  // string.
  const Case cases[] = {
      {"line", "line\n"},
      {"line\n", "line\n"},
      {"", ""},
      {"100% %s %n done", "100% %s %n done\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    logger->Write(c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written) << c.text;
  }
  testing::internal::CaptureStderr();
  logger->Write(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LogTest, SeparatorAndDescriptions) {
  testing::internal::CaptureStderr();
  VLog::Shared()->WriteSeparator();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(78, '-') + "\n");

  VString text("x");
  // Both calls share one capture, so the single expected line also shows that a null object writes
  // nothing.
  testing::internal::CaptureStderr();
  VLog::LogDescription(&text);
  VLog::LogDescription(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[VString] \n");
}

TEST(LogTest, LongMessagesAreCutNotOverrun) {
  std::string name(5000, 'n');
  testing::internal::CaptureStderr();
  // The newline in the format lies beyond the cut, so the one counted below is the newline that
  // writing adds.
  VLog::Log("VObjectArray::SerializeAsXML - No class for className '%s'\n", name.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.size(), 1024u);  // 1023 bytes of text and the added newline
  EXPECT_EQ(err.rfind("VObjectArray::SerializeAsXML - No class for className 'nnn", 0), 0u);
}

// Lifts GetLock into the public section so that a test can hold the logger's own lock.
class OwnLockLog : public VLog {
 public:
  using VLog::GetLock;
};

TEST(LogTest, BusyLoggerDropsTheLine) {
  OwnLockLog log;
  // The lock has to be taken on another thread, because a thread that already owns it can still
  // write. The first promise reports that the lock is held, the second keeps it held until the
  // capture has ended.
  std::promise<void> held, release;
  std::thread holder([&] {
    log.GetLock()->Lock();
    held.set_value();
    release.get_future().wait();
    log.GetLock()->Unlock();
  });
  held.get_future().wait();
  testing::internal::CaptureStderr();
  log.Write("dropped");  // gives up after 100 ms
  std::string err = testing::internal::GetCapturedStderr();
  // Must come after the capture, or the write could get the lock, and before the join, which would
  // otherwise wait forever.
  release.set_value();
  holder.join();
  EXPECT_EQ(err, "");
}

TEST(LogTest, LogFileStartsWithTheDateAndWritesVerbatim) {
  std::string path = TempPath("run.log");
  // Existing contents prove that opening starts the file afresh and does not append.
  testsupport::WriteFile(path, "old contents that must go");
  auto* log = new VLogFile(path.c_str());
  ASSERT_TRUE(log->IsOpen());
  EXPECT_FALSE(log->Open(path.c_str()));
  log->Write(" first");
  log->Write("\nsecond");
  std::string contents = testsupport::ReadFile(path);  // flushed after each write
  // The first newline in the file is the one that came with "\nsecond", so neither the date nor
  // the first write added one.
  EXPECT_EQ(contents.find('\n'), contents.find("\nsecond"));
  EXPECT_NE(contents.find(" first\nsecond"), std::string::npos);
  EXPECT_EQ(contents.find("old contents"), std::string::npos);
  // asctime form: "Www Mmm dd hh:mm:ss yyyy", 24 characters for four-digit years.
  std::string first = contents.substr(0, contents.find(" first"));
  EXPECT_EQ(first.size(), 24u) << first;
  // In "Mon Jan  2 03:04:05 2006" index 3 is the blank after the weekday and index 13 the first
  // colon.
  EXPECT_EQ(first[3], ' ');
  EXPECT_EQ(first[13], ':');

  EXPECT_TRUE(log->Close());
  EXPECT_FALSE(log->Close());
  testing::internal::CaptureStderr();
  // Without an open file the text goes to stderr, and there it gets the added newline again.
  log->Write("after close");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "after close\n");
  log->Release();
}

class OwnLockLogFile : public VLogFile {
 public:
  using VLogFile::GetLock;
};

TEST(LogTest, CloseWaitsForAWriterThatHoldsTheLock) {
  OwnLockLogFile log;
  ASSERT_TRUE(log.Open(TempPath("closing.log").c_str()));
  std::promise<void> held, release;
  std::thread writer([&] {
    log.GetLock()->Lock();
    held.set_value();
    release.get_future().wait();
    // This thread already owns the lock, so the line gets through only if the owner can take the
    // lock again.
    log.Write(" last words");  // still open: Close is waiting for us
    log.GetLock()->Unlock();
  });
  held.get_future().wait();
  // The async policy forces a real thread. A deferred call would not start until get, and wait_for
  // would then report deferred, not timeout.
  std::future<bool> closed = std::async(std::launch::async, [&log] { return log.Close(); });
  // Longer than any time-out: Close must still be waiting.
  EXPECT_EQ(closed.wait_for(std::chrono::milliseconds(150)), std::future_status::timeout);
  EXPECT_TRUE(log.IsOpen());
  release.set_value();
  writer.join();
  // Waiting for the result first makes sure the file is closed before it is read back.
  EXPECT_TRUE(closed.get());
  EXPECT_NE(testsupport::ReadFile(TempPath("closing.log")).find(" last words"), std::string::npos);
}

TEST(LogTest, LogFileRefusesPathsItCannotHold) {
  std::string longPath = TempPath("") + std::string(300, 'p');
  VLogFile log;
  EXPECT_FALSE(log.Open(longPath.c_str()));
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(log.Open((TempPath("no-such-folder") + "/x.log").c_str()));
  EXPECT_FALSE(log.Open(nullptr));
  // Pads the path to exactly 259 characters, the longest length tried here that must open. A
  // folder part of 30 characters gets 229 letters; it must not exceed 259, since the unsigned
  // subtraction would wrap.
  std::string fits = TempPath("");
  fits += std::string(259 - fits.size(), 'f');
  EXPECT_TRUE(log.Open(fits.c_str())) << fits.size();
  EXPECT_STREQ(log.GetPath(), fits.c_str());
}

TEST(LogTest, AlertMessageShowsAnOwnerlessOkBox) {
  win::prompts::Reset();
  testing::internal::CaptureStderr();
  AlertMessage("Cannot write %s (%i)", "file", 5);
  testing::internal::GetCapturedStderr();
  auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].owner, nullptr);
  EXPECT_EQ(shown[0].caption, "Alert");
  EXPECT_EQ(shown[0].text, "Cannot write file (5)");
  EXPECT_EQ(shown[0].type, win::MB_OK);

  std::string huge(3000, 'h');
  testing::internal::CaptureStderr();
  // The box text is cut at 1023 characters as well, but gets no newline.
  AlertMessage("%s", huge.c_str());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(win::prompts::History().back().text.size(), 1023u);
  win::prompts::Reset();
}

TEST(LogTest, ExceptionsDescribeThemselvesAndRaiseTheFlag) {
  VException::SetRaised(false);
  VData data;
  VException thrown(1, &data, "Error setting VData length");
  EXPECT_TRUE(VException::WasRaised());
  EXPECT_STREQ(thrown.Description().CString(), "Exception id: 1 src: VData descr: Error setting VData length");

  VException::SetRaised(false);
  // Copying raises the flag just as constructing does, so it is lowered before each step to show
  // which one raised it.
  VException copy(thrown);
  EXPECT_TRUE(VException::WasRaised());
  EXPECT_EQ(copy.GetSource(), &data);

  VException::SetRaised(false);
  // An exception from the factory has no source object, which the description prints as "Unknown",
  // and an empty text after "descr: ".
  VObject* made = VException::StaticClass()->CreateInstance();
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->Description().CString(), "Exception id: 0 src: Unknown descr: ");
  made->Release();
  VException::SetRaised(false);
  EXPECT_FALSE(VException::WasRaised());
}

}  // namespace
