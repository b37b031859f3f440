// File information records, time ranges, URLs and stop-watches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FoundationLibrary.h"
#include "VAIFile.h"
#include "VClass.h"
#include "VFileInfo.h"
#include "VStopWatch.h"
#include "VString.h"
#include "VTimeRange.h"
#include "VURL.h"
#include "VXMLFile.h"
#include "support/MemoryStreams.h"

using namespace VFoundation;
using streamtest::Bytes;
using streamtest::Reading;
using streamtest::Written;

namespace {

// Last-reference behaviour is followed through two counters, the pool's and the class's live
// count. A record whose final reference goes away moves to the pool and still counts as live, so
// neither its address nor its fields are given up.
TEST(FileInfoTest, TheLastReleaseParksTheRecordWithItsContents) {
  VFileInfo* info = VFileInfo::Create();
  ASSERT_NE(info, nullptr);
  std::strcpy(info->Buffer(), "/x/y");
  info->Flag(1) = 1;
  info->SetValue(42);
  // Both counts are taken as baselines instead of assuming zero, because they belong to the class
  // and not to this record.
  std::int32_t pooled = VFileInfo::PooledCount();
  std::int32_t live = VFileInfo::StaticClass()->GetLiveCount();

  info->Retain();
  EXPECT_EQ(info->Release(), 1) << "a second reference is not pooled";
  EXPECT_EQ(VFileInfo::PooledCount(), pooled);
  info->Release();
  EXPECT_EQ(VFileInfo::PooledCount(), pooled + 1);
  EXPECT_EQ(VFileInfo::StaticClass()->GetLiveCount(), live) << "pooled, not destroyed";

  // The factory takes the parked record from the pool. It comes back at the same address with one
  // reference but with its old path, flag and value, so a caller that needs a blank record has to
  // set the fields itself.
  VObject* again = VFileInfo::StaticClass()->CreateInstance();
  ASSERT_EQ(again, info);
  EXPECT_EQ(again->RetainCount(), 1);
  EXPECT_STREQ(info->Buffer(), "/x/y");
  EXPECT_EQ(info->Flag(1), 1);
  EXPECT_EQ(info->GetValue(), 42);
  EXPECT_EQ(VFileInfo::PooledCount(), pooled);
  again->Release();
}

TEST(TimeRangeTest, DescribesCopiesComparesAndSerialises) {
  VTimeRange range(1.5, 2.25);
  EXPECT_STREQ(range.Description().CString(), "[VTimeRange] start:1.5000 duration:2.2500");
  VTimeRange* copy = range.Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEqual(&range));
  // Doubles near 2.25 are about 4e-16 apart, so adding 1e-12 really gives another value.
  copy->SetDuration(2.25 + 1e-12);
  EXPECT_FALSE(copy->IsEqual(&range)) << "equality is exact";
  copy->Release();
  VString text("1.5");
  EXPECT_FALSE(range.IsEqual(&text));
  EXPECT_FALSE(range.IsEqual(nullptr));

  Written out;
  {
    // The inner scope ends the VAIFile before Take closes the stream under it.
    VAIFile file(out.File(), VAIFile::kWriting);
    range.Serialize(file);
  }
  std::string bytes = out.Take();
  // Start comes first, then duration, each as a big-endian IEEE double: 1.5 is 3f f8 and six zero
  // bytes, 2.25 is 40 02 and six zero bytes.
  EXPECT_EQ(bytes, Bytes({0x3f, 0xf8, 0, 0, 0, 0, 0, 0, 0x40, 0x02, 0, 0, 0, 0, 0, 0}));
  Reading in(bytes);
  VAIFile file(in.File(), VAIFile::kReading);
  VTimeRange read;
  read.Serialize(file);
  EXPECT_TRUE(read.IsEqual(&range));
}

TEST(TimeRangeTest, XMLFormIsStartTimeAndDuration) {
  InitializeLibrary();
  std::string text = "<root><object class='VTimeRange' startTime='0.1' duration='1e+300'/></root>";
  VXMLFile in;
  ASSERT_TRUE(in.OpenFromText("text", text.c_str(), static_cast<std::uint32_t>(text.size()), "root"));
  VTimeRange read;
  ASSERT_TRUE(in.ReadObject(nullptr, &read));
  EXPECT_EQ(read.GetStart(), 0.1);
  EXPECT_EQ(read.GetDuration(), 1e300);
}

TEST(URLTest, EqualOnlyToURLsOfTheSameText) {
  VURL first;
  EXPECT_STREQ(first.GetText(), "");
  first.SetText("http://127.0.0.2/a");
  VURL second;
  EXPECT_FALSE(first.IsEqual(&second));
  EXPECT_EQ(second.SetFromURL(first), &second);
  EXPECT_TRUE(first.IsEqual(&second));
  EXPECT_TRUE(second.IsEqualToURL(first));
  VString sameText("http://127.0.0.2/a");
  EXPECT_FALSE(first.IsEqual(&sameText));

  VURL* copy = first.Copy();
  ASSERT_NE(copy, nullptr);
  // The copy has its own text, so it keeps the old address after the source changes.
  first.SetText("changed");
  EXPECT_STREQ(copy->GetText(), "http://127.0.0.2/a");
  copy->Release();
  EXPECT_TRUE(VURL::IsCurlInitialized());
}

TEST(StopWatchTest, TakesTheCounterAndKnowsTheTick) {
  InitializeLibrary();
  EXPECT_DOUBLE_EQ(VStopWatch::TickSeconds(), 1e-9);
  VStopWatch first;
  VStopWatch second;
  EXPECT_GT(first.GetStartCount(), 0);
  // Two readings in a row may fall on the same tick, so equality is allowed.
  EXPECT_LE(first.GetStartCount(), second.GetStartCount());
  EXPECT_STREQ(first.GetClassName(), "VStopWatch");
}

}  // namespace
