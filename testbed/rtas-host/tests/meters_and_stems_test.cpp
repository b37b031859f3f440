// The host's meter and aux stem requests through a copy's routines, with the driver's typed
// callers: the 1 ms refresh rule on the settable clock, clips, bad meter indexes, stems.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RtasHostDriver.h"
#include "test_group_plugin.h"
#include "test_support.h"
#include "win/testing/clock.h"

using rtashost::PluginCopy;

namespace {

// Each test gets a freshly loaded copy, opened without an engine, and talks to instance 1 of the
// test type. Levels go in through the plug-in's own test exports and come back through the host's
// meter routines, so what lies between them is what gets tested.
class CopyMeters : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is fixed before the copy loads, so time moves only when a test advances it and the
    // refresh rule can be checked to the millisecond.
    win::headless::UseVirtualClock(true);
    win::headless::SetVirtualTime(5000);
    ASSERT_TRUE(copy.Load(testsupport::BinDir() + "/librtas_test_group.so"));
    ASSERT_EQ(copy.WinPlugInOpen(73), 0);
  }
  void TearDown() override { copy.WinPlugInClose(); }

  // Only the second meter can clip; the first one's flag stays 0.
  void SetLevels(std::int32_t first, std::int32_t second, std::uint8_t clip = 0) {
    const std::int32_t levels[kTestMeters] = {first, second};
    const std::uint8_t clips[kTestMeters] = {0, clip};
    copy.Export<TestGroupSetMeterLevelsProc>("TestGroupSetMeterLevels")(levels, clips);
  }
  std::int32_t Reads() const {
    TestGroupStateRecord state{};
    copy.Export<TestGroupStateProc>("TestGroupState")(&state);
    return state.meterReads;
  }
  // Starts at -1 so that a routine that succeeds without writing is not mistaken for a level of 0.
  std::int32_t Level(std::int32_t meter) const {
    std::int32_t value = -1;
    EXPECT_EQ(copy.GetMeterValues(kTestTypeID, 1, meter, &value), 0);
    return value;
  }

  PluginCopy copy;
};

}  // namespace

TEST_F(CopyMeters, MetersDescribeThemselves) {
  std::int32_t count = 0;
  EXPECT_EQ(copy.GetNumMeters(kTestTypeID, 1, &count), 0);
  EXPECT_EQ(count, kTestMeters);
  EMeterOrientation orientation = -1;
  EXPECT_EQ(copy.GetMeterOrientation(kTestTypeID, 1, 2, &orientation), 0);
  EXPECT_EQ(orientation, 1);
  EXPECT_EQ(copy.GetNumMetersOfType(kTestTypeID, 1, kTestMeterType + 1, &count), 0);
  EXPECT_EQ(count, 1);
  std::int32_t meter = -1;
  EXPECT_EQ(copy.GetMeterOfType(kTestTypeID, 1, kTestMeterType + 1, 1, &meter), 0);
  EXPECT_EQ(meter, 2);
  // Only one meter has this type, so asking for the second succeeds and answers 0, which is no
  // meter because indexes start at 1.
  EXPECT_EQ(copy.GetMeterOfType(kTestTypeID, 1, kTestMeterType + 1, 2, &meter), 0);
  EXPECT_EQ(meter, 0);

  // Addressing: the type and the instance are checked before anything is read.
  EXPECT_EQ(copy.GetNumMeters(0x3F3F3F3F, 1, &count), -7125);
  EXPECT_EQ(copy.GetNumMeters(kTestTypeID, 2, &count), -7126);
}

// One read serves both meters, and the cache is renewed only when more than 1 ms has passed: read
// at 5000, still 100 at 5001, read again at 5002 to give 20.
TEST_F(CopyMeters, PollsWithinOneMillisecondReadTheInstanceOnce) {
  SetLevels(100, 50);
  EXPECT_EQ(Level(1), 100);
  EXPECT_EQ(Reads(), 1);
  SetLevels(20, 50);
  EXPECT_EQ(Level(1), 100);
  EXPECT_EQ(Level(2), 50);
  win::headless::AdvanceClock(1);
  EXPECT_EQ(Level(1), 100);
  EXPECT_EQ(Reads(), 1);
  win::headless::AdvanceClock(1);
  EXPECT_EQ(Level(1), 20);
  EXPECT_EQ(Reads(), 2);
}

TEST_F(CopyMeters, MeterIndexOutsideTheMetersAnswersZero) {
  SetLevels(100, 50);
  for (std::int32_t meter : {0, 3, 99, -7}) {
    // Two milliseconds make the cache stale, so a valid index would read the instance here; the
    // count of 0 below shows that a bad index is turned away first.
    win::headless::AdvanceClock(2);
    EXPECT_EQ(Level(meter), 0) << meter;
  }
  EXPECT_EQ(Reads(), 0);
}

TEST_F(CopyMeters, ClipIsReportedUntilCleared) {
  std::uint8_t clipped = 9;
  SetLevels(10, 10);
  EXPECT_EQ(copy.HasMeterClipped(kTestTypeID, 1, &clipped), 0);
  EXPECT_EQ(clipped, 0);
  SetLevels(10, 10, 1);
  // The first query cached "no clip" at 5000; without this step the new flag would stay hidden.
  win::headless::AdvanceClock(2);
  EXPECT_EQ(copy.HasMeterClipped(kTestTypeID, 1, &clipped), 0);
  EXPECT_EQ(clipped, 1);
  SetLevels(10, 10, 0);
  EXPECT_EQ(copy.ClearMeterClips(kTestTypeID, 1), 0);
  EXPECT_EQ(copy.HasMeterClipped(kTestTypeID, 1, &clipped), 0);  // the same millisecond: the cache
  EXPECT_EQ(clipped, 0);
}

TEST_F(CopyMeters, AuxStemsAreDescribedInOrder) {
  std::int32_t count = 0;
  EXPECT_EQ(copy.GetNumAuxOutputStems(kTestTypeID, 1, &count), 0);
  EXPECT_EQ(count, 2);
  const struct {
    std::int32_t stem;
    std::int32_t firstChannel;
    const char* name;
  } stems[] = {{0, 3, "Out 3+4"}, {1, 5, "Out 5+6"}};
  for (const auto& s : stems) {
    SFicPlugInStemInfo info;
    // The fill pattern shows which fields the routine wrote.
    std::memset(&info, 0xEE, sizeof info);
    EXPECT_EQ(copy.GetAuxOutputStemInfo(kTestTypeID, 1, s.stem, &info), 0);
    EXPECT_EQ(info.idOrPresent, 1);
    EXPECT_EQ(info.firstChannel, s.firstChannel);
    EXPECT_EQ(info.format, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(info.name), s.name);
  }
  SFicPlugInStemInfo info;
  std::memset(&info, 0xEE, sizeof info);
  // Stems count from 0, so 2 is past the end: the answer is still 0, but the record is left
  // untouched. A caller cannot tell this from the status alone.
  EXPECT_EQ(copy.GetAuxOutputStemInfo(kTestTypeID, 1, 2, &info), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(info.idOrPresent), 0xEEEEEEEEu);
  EXPECT_EQ(copy.GetAuxOutputStemInfo(kTestTypeID, 3, 0, &info), -7126);
}
