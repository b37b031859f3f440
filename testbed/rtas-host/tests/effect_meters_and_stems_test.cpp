// The effect test plug-in's meters and aux output stem as the host reads them through a
// copy's routines: the host's reads against the instance's own on the settable clock, the
// 1 ms refresh rule, clips until cleared, meter indexes outside the meters, and the stem.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RtasHostDriver.h"
#include "effect_plugin.h"
#include "test_support.h"
#include "win/testing/clock.h"

using rtashost::Engine;
using rtashost::PluginCopy;

namespace {

// The engine and one copy of the effect plug-in with one stereo instance, on the virtual
// clock.
class EffectMetersAndStems : public ::testing::Test {
 protected:
  void SetUp() override {
    // The virtual clock is set before the plug-in loads, so time moves in these tests when
    // AdvanceClock is called and the 1 ms rule doesn't depend on the speed of the machine.
    win::headless::UseVirtualClock(true);
    win::headless::SetVirtualTime(9000);
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    ASSERT_TRUE(copy.Load(testsupport::BinDir() + "/librtas_effect_plugin.so")) << win::LastModuleErrorText();
    ASSERT_EQ(engine.OpenCopy(0), 0);
    ASSERT_EQ(copy.SelectType(3), 0);
    ASSERT_EQ(copy.NewProcess(kStereoType, &index), 0);
  }
  void TearDown() override {
    copy.DeleteProcess(kStereoType, index);
    engine.CloseCopy(0);
  }

  // Sets what the plug-in will report at its next read. The export takes no type or index, so the
  // levels belong to the copy and not to one instance. The input meter's clip stays 0.
  void SetLevels(std::int32_t input, std::int32_t output, std::uint8_t outputClip = 0) {
    const std::int32_t levels[kEffectMeters] = {input, output};
    const std::uint8_t clips[kEffectMeters] = {0, outputClip};
    copy.Export<EffectPluginSetMeterLevelsProc>("EffectPluginSetMeterLevels")(levels, clips);
  }
  // How often the meters of the instance have been read so far. The tests compare it as an
  // absolute count, so an added read in a helper would break them.
  std::int32_t Reads() const {
    EffectPluginStateRecord state{};
    copy.Export<EffectPluginStateProc>("EffectPluginState")(&state);
    return state.meterReads;
  }
  // The host's read of one meter (routine 54).
  std::int32_t HostLevel(std::int32_t meter) const {
    // A level that no test sets, so a routine that answers 0 without writing shows up as -5.
    std::int32_t value = -5;
    EXPECT_EQ(copy.GetMeterValues(kStereoType, index, meter, &value), 0);
    return value;
  }
  // The instance's own read of both meters.
  std::vector<std::int32_t> OwnLevels() const {
    // Both vectors hold kEffectMeters entries because the export gets bare pointers and no length.
    std::vector<std::int32_t> levels(kEffectMeters, -5);
    std::vector<std::uint8_t> clips(kEffectMeters, 9);
    EXPECT_EQ(copy.Export<EffectPluginReadMetersProc>("EffectPluginReadMeters")(kStereoType, index, levels.data(),
                                                                                clips.data()),
              0);
    return levels;
  }
  std::uint8_t Clipped() const {
    std::uint8_t clipped = 9;
    EXPECT_EQ(copy.HasMeterClipped(kStereoType, index, &clipped), 0);
    return clipped;
  }

  Engine engine;
  PluginCopy copy;
  std::int32_t index = 0;
};

}  // namespace

TEST_F(EffectMetersAndStems, MetersDescribeThemselves) {
  std::int32_t count = 0;
  EXPECT_EQ(copy.GetNumMeters(kStereoType, index, &count), 0);
  EXPECT_EQ(count, kEffectMeters);
  for (EMeterType type : {kEffectInputMeter, kEffectOutputMeter}) {
    EXPECT_EQ(copy.GetNumMetersOfType(kStereoType, index, type, &count), 0);
    EXPECT_EQ(count, 1) << type;
    std::int32_t meter = -1;
    EXPECT_EQ(copy.GetMeterOfType(kStereoType, index, type, 1, &meter), 0);
    // The value of each meter type is also the number of its meter, counted from 1.
    EXPECT_EQ(meter, type) << type;
    // There is no second meter of either type. That is no error: the answer is 0 and the meter
    // number is overwritten with 0.
    EXPECT_EQ(copy.GetMeterOfType(kStereoType, index, type, 2, &meter), 0);
    EXPECT_EQ(meter, 0) << type;
  }
  // Meters 0 and 99 don't exist, yet they get the same answer as the real ones. The preset 7 shows
  // that the routine wrote the 0.
  for (std::int32_t meter : {1, 2, 0, 99}) {
    EMeterOrientation orientation = 7;
    EXPECT_EQ(copy.GetMeterOrientation(kStereoType, index, meter, &orientation), 0);
    EXPECT_EQ(orientation, 0) << meter;
  }
  EXPECT_EQ(copy.GetNumMeters(kUnknownType, index, &count), -7125);
  EXPECT_EQ(copy.GetNumMeters(kStereoType, index + 1, &count), -7126);
}

// Each reader gets the highest level since its own last read. The host reads 100; the instance,
// reading for the first time, still gets 100 although the level is now 20, and then 20. The host
// has missed two reads of 20 before the level fell to 5, so it gets 20 and then 5. That makes five
// reads of the instance.
TEST_F(EffectMetersAndStems, EachReaderSeesThePeakItMissed) {
  SetLevels(100, 40);
  EXPECT_EQ(HostLevel(1), 100);
  // Two milliseconds, because a gap of one still gives the stored levels, as the next test shows.
  win::headless::AdvanceClock(2);
  SetLevels(20, 40);
  EXPECT_EQ(OwnLevels(), (std::vector<std::int32_t>{100, 40}));
  win::headless::AdvanceClock(2);
  EXPECT_EQ(OwnLevels(), (std::vector<std::int32_t>{20, 40}));
  win::headless::AdvanceClock(2);
  SetLevels(5, 40);
  // The host took 100 and the instance 20 since: the host is owed 20, once.
  EXPECT_EQ(HostLevel(1), 20);
  win::headless::AdvanceClock(2);
  EXPECT_EQ(HostLevel(1), 5);
  EXPECT_EQ(Reads(), 5);
}

// A read fetches both meters at once. The read of meter 1 stores 60 and 70, so meter 2 and the
// instance's own read at the same time get the stored pair although 61 and 71 are set by then.
// After 1 ms the pair still holds; after 2 ms it is fetched again and meter 2 shows 71.
TEST_F(EffectMetersAndStems, PollsWithinOneMillisecondReadTheInstanceOnce) {
  SetLevels(60, 70);
  EXPECT_EQ(HostLevel(1), 60);
  SetLevels(61, 71);
  EXPECT_EQ(HostLevel(2), 70);
  EXPECT_EQ(OwnLevels(), (std::vector<std::int32_t>{60, 70}));
  EXPECT_EQ(Reads(), 1);
  win::headless::AdvanceClock(1);
  EXPECT_EQ(HostLevel(2), 70);
  EXPECT_EQ(Reads(), 1);
  win::headless::AdvanceClock(1);
  EXPECT_EQ(HostLevel(2), 71);
  EXPECT_EQ(Reads(), 2);
}

TEST_F(EffectMetersAndStems, AMeterOutsideTheMetersReadsZeroAndNothingElse) {
  SetLevels(60, 70);
  for (std::int32_t meter : {99, 3, 0, -2}) {
    // The clock moves on so that a refresh would be due each time. The zero count below then means
    // that the meter number was turned away before any read.
    win::headless::AdvanceClock(2);
    EXPECT_EQ(HostLevel(meter), 0) << meter;
  }
  EXPECT_EQ(Reads(), 0);
}

TEST_F(EffectMetersAndStems, AClipIsReportedUntilCleared) {
  SetLevels(10, 10);
  EXPECT_EQ(Clipped(), 0);
  SetLevels(10, 10, 1);
  win::headless::AdvanceClock(2);
  EXPECT_EQ(Clipped(), 1);
  // The plug-in stops reporting the clip here, so the 1 below can come only from the remembered
  // one.
  SetLevels(10, 10, 0);
  win::headless::AdvanceClock(2);
  EXPECT_EQ(Clipped(), 1);
  EXPECT_EQ(copy.ClearMeterClips(kStereoType, index), 0);
  // The clock has not moved since the last read, so clearing takes effect without waiting for a
  // refresh.
  EXPECT_EQ(Clipped(), 0);
}

TEST_F(EffectMetersAndStems, TheAuxStemIsDescribed) {
  std::int32_t count = 0;
  EXPECT_EQ(copy.GetNumAuxOutputStems(kStereoType, index, &count), 0);
  EXPECT_EQ(count, 1);
  SFicPlugInStemInfo info;
  // The fill makes every field that is compared below prove that the routine wrote it.
  std::memset(&info, 0xEE, sizeof info);
  // Stems are counted from 0, while meters are counted from 1.
  EXPECT_EQ(copy.GetAuxOutputStemInfo(kStereoType, index, 0, &info), 0);
  EXPECT_EQ(info.idOrPresent, 1);
  EXPECT_EQ(info.firstChannel, kEffectStemFirstChannel);
  EXPECT_EQ(info.format, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(info.name), kEffectStemName);

  std::memset(&info, 0xEE, sizeof info);
  EXPECT_EQ(copy.GetAuxOutputStemInfo(kStereoType, index, 1, &info), 0);
  // A stem index past the last one answers 0, so the result doesn't tell the caller that nothing
  // was found. The untouched fill does.
  EXPECT_EQ(static_cast<std::uint32_t>(info.idOrPresent), 0xEEEEEEEEu);
  EXPECT_EQ(copy.GetAuxOutputStemInfo(kStereoType, index + 1, 0, &info), -7126);
  EXPECT_EQ(copy.GetNumAuxOutputStems(kUnknownType, index, &count), -7125);
}
