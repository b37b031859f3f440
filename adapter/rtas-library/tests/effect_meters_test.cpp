// The effect process's meters and aux output stems: meters made by the initialisation hook,
// the host's reads (reader 'e') against the process's own (reader 'i') on the settable
// clock, the clip flag until cleared, bad meter indexes, and the stems the host reads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/ErrorCode.h"
#include "support/TestEffect.h"
#include "win/testing/clock.h"

namespace {

constexpr EMeterType kInputMeter = 1;
constexpr EMeterType kOutputMeter = 2;

// Three meters (one input, two outputs) and one stereo aux stem from host channel 3; the
// levels are what the test sets.
class MeteredProcess : public TestEffectProcess {
 public:
  MeteredProcess() { AddAuxOutputStem(new CAOSInfo(1, 3, "Out 3+4", 1)); }

  std::vector<std::int32_t> levels = {0, 0, 0};
  std::vector<std::uint8_t> clips = {0, 0, 0};
  int reads = 0;
  std::int32_t addAnswer = 0;

  void CreateMeters() override {
    AddMeter(kInputMeter);
    AddMeter(kOutputMeter);
    AddMeter(kOutputMeter);
    addAnswer = CodeOf([&] { AddMeter(0); });
  }
  void ReadMeterLevels(std::int32_t* out, std::uint8_t* outClips) override {
    ++reads;
    for (std::size_t i = 0; i < levels.size(); ++i) out[i] = levels[i];
    for (std::size_t i = 0; i < clips.size(); ++i) outClips[i] = clips[i];
  }
};

CProcess* MakeMeteredProcess(CEffectType*) { return new MeteredProcess; }

class EffectMeters : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::UseVirtualClock(true);
    win::headless::SetVirtualTime(7000);
    type.DefineStemFormats(1, 1, 0);
    type.SetProcessFactory(&MakeMeteredProcess);
    std::int32_t index = 0;
    ASSERT_EQ(type.NewProcess(&index), 0);
    process = static_cast<MeteredProcess*>(type.FindProcessByIndex(index));
    ASSERT_NE(process, nullptr);
  }
  void TearDown() override { type.ReleaseProcesses(); }

  // The host's read of one meter, a little later than the last read.
  std::int32_t HostLevel(std::int32_t meter) {
    std::int32_t value = -1;
    EXPECT_EQ(process->GetMeterValues(meter, &value), 0);
    return value;
  }
  std::vector<std::int32_t> OwnLevels() {
    std::vector<std::int32_t> values(3, -1);
    std::vector<std::uint8_t> clips(3, 9);
    process->ReadMeters(values.data(), clips.data());
    return values;
  }
  std::uint8_t Clipped() {
    std::uint8_t clipped = 9;
    EXPECT_EQ(process->HasMeterClipped(&clipped), 0);
    return clipped;
  }

  CEffectTypeRTAS type{FourCC("ster"), FourCC("Prod"), 4096};
  MeteredProcess* process = nullptr;
};

}  // namespace

TEST_F(EffectMeters, MetersOfTheInitialisationHookAreCountedAndFound) {
  EXPECT_EQ(process->addAnswer, -7053);
  std::int32_t count = 0;
  EXPECT_EQ(process->GetNumMeters(&count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(process->GetNumMetersOfType(kOutputMeter, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(process->GetNumMetersOfType(7, &count), 0);
  EXPECT_EQ(count, 0);

  const struct {
    EMeterType type;
    std::int32_t n;
    std::int32_t meter;
  } lookups[] = {{kInputMeter, 1, 1}, {kOutputMeter, 1, 2}, {kOutputMeter, 2, 3}, {kOutputMeter, 3, 0}, {7, 1, 0}};
  for (const auto& lookup : lookups) {
    std::int32_t meter = -1;
    EXPECT_EQ(process->GetMeterOfType(lookup.type, lookup.n, &meter), 0);
    EXPECT_EQ(meter, lookup.meter) << lookup.type << " " << lookup.n;
  }
  for (std::int32_t meter : {1, 3, 0, 4, 99, -1}) {
    EMeterOrientation orientation = 5;
    EXPECT_EQ(process->GetMeterOrientation(meter, &orientation), 0);
    EXPECT_EQ(orientation, 0) << meter;
  }
}

TEST_F(EffectMeters, EachReaderSeesThePeakItMissed) {
  process->levels = {100, 10, 10};
  EXPECT_EQ(HostLevel(1), 100);
  win::headless::AdvanceClock(2);
  process->levels = {20, 10, 10};
  // The process's own read gets the peak the host took and it has not seen.
  EXPECT_EQ(OwnLevels(), (std::vector<std::int32_t>{100, 10, 10}));
  win::headless::AdvanceClock(2);
  EXPECT_EQ(OwnLevels(), (std::vector<std::int32_t>{20, 10, 10}));
  EXPECT_EQ(process->reads, 3);
}

TEST_F(EffectMeters, PollsWithinOneMillisecondReadTheProcessOnce) {
  process->levels = {30, 40, 50};
  EXPECT_EQ(HostLevel(2), 40);
  process->levels = {31, 41, 51};
  EXPECT_EQ(HostLevel(3), 50);
  EXPECT_EQ(OwnLevels(), (std::vector<std::int32_t>{30, 40, 50}));
  EXPECT_EQ(process->reads, 1);
}

TEST_F(EffectMeters, AMeterOutsideTheMetersReadsZeroAndNothingElse) {
  process->levels = {30, 40, 50};
  for (std::int32_t meter : {0, 4, 99, -2}) {
    win::headless::AdvanceClock(2);
    EXPECT_EQ(HostLevel(meter), 0) << meter;
  }
  EXPECT_EQ(process->reads, 0);
  // -1 reads every meter and leaves the single output alone.
  win::headless::AdvanceClock(2);
  EXPECT_EQ(HostLevel(-1), -1);
  EXPECT_EQ(process->reads, 1);
}

TEST_F(EffectMeters, AClipIsReportedUntilCleared) {
  EXPECT_EQ(Clipped(), 0);
  process->clips = {0, 1, 0};
  win::headless::AdvanceClock(2);
  EXPECT_EQ(Clipped(), 1);
  EXPECT_EQ(process->GetSpareFlag(), 1);
  // Held without reading again, also once the meter stopped clipping.
  process->clips = {0, 0, 0};
  win::headless::AdvanceClock(2);
  const int reads = process->reads;
  EXPECT_EQ(Clipped(), 1);
  EXPECT_EQ(process->reads, reads);

  process->levels = {70, 70, 70};
  EXPECT_EQ(HostLevel(1), 70);
  EXPECT_EQ(process->ClearMeterClips(), 0);
  EXPECT_EQ(process->GetSpareFlag(), 0);
  // The cleared levels are what the same millisecond answers.
  EXPECT_EQ(HostLevel(1), 0);
  EXPECT_EQ(Clipped(), 0);
}

TEST_F(EffectMeters, AMeterAddedLaterIsReadWithTheOthers) {
  process->AddMeter(kInputMeter);
  process->levels = {1, 2, 3, 4};
  process->clips = {0, 0, 0, 1};
  EXPECT_EQ(HostLevel(4), 4);
  EXPECT_EQ(Clipped(), 1);
}

TEST_F(EffectMeters, AuxStemsAreCountedAndDescribed) {
  EXPECT_EQ(process->GetAuxOutputStemCount(), 1);
  EXPECT_EQ(process->GetNumAuxOutputChannels(), 2);
  std::int32_t count = 0;
  EXPECT_EQ(process->GetNumAuxOutputStems(&count), 0);
  EXPECT_EQ(count, 1);
  for (std::int32_t channel : {3, 4}) EXPECT_TRUE(process->IsAuxOutputChannel(channel)) << channel;
  for (std::int32_t channel : {1, 2, 5, -1}) EXPECT_FALSE(process->IsAuxOutputChannel(channel)) << channel;

  SFicPlugInStemInfo info;
  std::memset(&info, 0xEE, sizeof info);
  EXPECT_EQ(process->GetAuxOutputStemInfo(0, &info), 0);
  EXPECT_EQ(info.idOrPresent, 1);
  EXPECT_EQ(info.firstChannel, 3);
  EXPECT_EQ(info.format, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(info.name), "Out 3+4");

  for (std::int32_t stem : {1, -1}) {
    std::memset(&info, 0xEE, sizeof info);
    EXPECT_EQ(process->GetAuxOutputStemInfo(stem, &info), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(info.idOrPresent), 0xEEEEEEEEu) << stem;
  }

  EXPECT_EQ(process->AddAuxOutputStem(new CAOSInfo(10, 5, "Out 5-12", 2)), 10);
  EXPECT_EQ(process->GetAuxOutputStemCount(), 2);
  EXPECT_TRUE(process->IsAuxOutputChannel(12));
  EXPECT_EQ(CodeOf([&] { process->AddAuxOutputStem(nullptr); }), -7053);
  EXPECT_EQ(process->GetAuxOutputStemCount(), 2);
}

TEST(EffectMetersAddedLater, AProcessWithoutMetersAtFirstReadsTheOnesItAdds) {
  win::headless::UseVirtualClock(true);
  win::headless::SetVirtualTime(7000);
  struct LateProcess : TestEffectProcess {
    std::int32_t level = 0;
    void ReadMeterLevels(std::int32_t* levels, std::uint8_t* clips) override {
      levels[0] = level;
      clips[0] = 1;
    }
  };
  CEffectTypeRTAS type{FourCC("ster"), FourCC("Prod"), 4096};
  type.DefineStemFormats(1, 1, 0);
  type.SetProcessFactory([](CEffectType*) -> CProcess* { return new LateProcess; });
  std::int32_t index = 0;
  ASSERT_EQ(type.NewProcess(&index), 0);
  auto* process = static_cast<LateProcess*>(type.FindProcessByIndex(index));
  process->AddMeter(kInputMeter);
  process->level = 42;
  std::int32_t value = -1;
  EXPECT_EQ(process->GetMeterValues(1, &value), 0);
  EXPECT_EQ(value, 42);
  std::uint8_t clipped = 0;
  EXPECT_EQ(process->HasMeterClipped(&clipped), 0);
  EXPECT_EQ(clipped, 1);
  type.ReleaseProcesses();
}

// The host polls meter values on its own thread while its main thread asks whether a meter
// clipped and clears the clips; the clips come and go with the levels the audio side writes.
// Every answer is read under the cache's lock (ThreadSanitizer runs this suite).
TEST(EffectMetersStressTest, ClipQueriesOnTheMainThreadMeetMeterPollsOnAnother) {
  win::headless::UseVirtualClock(false);
  struct ClippingProcess : TestEffectProcess {
    std::atomic<std::int32_t> level{0};
    std::atomic<std::uint8_t> clip{0};
    void CreateMeters() override {
      AddMeter(kOutputMeter);
      AddMeter(kOutputMeter);
    }
    void ReadMeterLevels(std::int32_t* levels, std::uint8_t* clips) override {
      for (int i = 0; i < 2; ++i) {
        levels[i] = level.load();
        clips[i] = clip.load();
      }
    }
  };
  CEffectTypeRTAS type{FourCC("ster"), FourCC("Prod"), 4096};
  type.DefineStemFormats(1, 1, 0);
  type.SetProcessFactory([](CEffectType*) -> CProcess* { return new ClippingProcess; });
  std::int32_t index = 0;
  ASSERT_EQ(type.NewProcess(&index), 0);
  auto* process = static_cast<ClippingProcess*>(type.FindProcessByIndex(index));

  // Each side goes on until the other has done its share, so that they overlap however the
  // machine schedules them.
  constexpr int kRounds = 2000;
  std::atomic<int> polls{0};
  std::atomic<int> queries{0};
  std::thread poller([&] {
    for (int n = 0; n < kRounds || queries.load() < kRounds; ++n) {
      process->level.store(n % 100);
      process->clip.store(n % 3 == 0 ? 1 : 0);
      std::int32_t value = 0;
      process->GetMeterValues(-1, &value);
      process->GetMeterValues(1 + n % 2, &value);
      polls.fetch_add(1);
    }
  });
  for (int n = 0; n < kRounds || polls.load() < kRounds; ++n) {
    std::uint8_t clipped = 9;
    EXPECT_EQ(process->HasMeterClipped(&clipped), 0);
    EXPECT_LE(clipped, 1);
    if (n % 5 == 0) {
      EXPECT_EQ(process->ClearMeterClips(), 0);
    }
    queries.fetch_add(1);
  }
  poller.join();

  // Quiet again: a clip the audio side reports is seen by the next query.
  win::headless::UseVirtualClock(true);
  process->clip.store(1);
  EXPECT_EQ(process->ClearMeterClips(), 0);
  win::headless::AdvanceClock(2);
  std::uint8_t clipped = 0;
  EXPECT_EQ(process->HasMeterClipped(&clipped), 0);
  EXPECT_EQ(clipped, 1);
  type.ReleaseProcesses();
}
