// The meter cache: the 1 ms refresh rule on the settable clock, the peak held for another
// reader, single-meter polls, reset reads, meter lookups, bad indexes, and pollers on
// several threads.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "MeterCache.h"
#include "support/ErrorCode.h"
#include "support/TestProcess.h"
#include "testing/meter_cache_hooks.h"
#include "win/clock.h"
#include "win/testing/clock.h"

namespace {

constexpr std::int32_t kAll = -1;

// The process behind the cache: its fresh levels and clips, and how often it was asked.
struct LevelSource : TestProcess {
  std::vector<std::int32_t> levels;
  std::vector<std::uint8_t> clips;
  int reads = 0;

  void ReadMeterLevels(std::int32_t* out, std::uint8_t* outClips) override {
    ++reads;
    for (std::size_t i = 0; i < levels.size(); ++i) out[i] = levels[i];
    for (std::size_t i = 0; i < clips.size(); ++i) outClips[i] = clips[i];
  }
};

// One cache of three meters in either form, on the virtual clock.
class MeterCacheForms : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    win::headless::UseVirtualClock(true);
    win::headless::SetVirtualTime(1000);
    source.levels = {0, 0, 0};
    source.clips = {0, 0, 0};
    if (ObjectForm()) {
      cache = std::make_unique<MeterCache>();
      for (int i = 0; i < 3; ++i) cache->AddMeter(new MeterInfo(1));
      cache->SetOwner(&source);
    } else {
      cache = std::make_unique<MeterCache>(&source, 3);
    }
  }
  bool ObjectForm() const { return GetParam(); }

  std::vector<std::int32_t> PollAll(std::uint8_t reader) {
    std::vector<std::int32_t> levels(3, -1);
    cache->ReadLevels(reader, levels.data(), clips, kAll, nullptr, 0);
    return levels;
  }
  std::int32_t PollOne(std::uint8_t reader, std::int32_t meter) {
    std::vector<std::int32_t> levels(3, -1);
    std::int32_t level = -1;
    cache->ReadLevels(reader, levels.data(), clips, meter, &level, 0);
    return level;
  }

  LevelSource source;
  std::unique_ptr<MeterCache> cache;
  std::uint8_t clips[3] = {9, 9, 9};
};

TEST_P(MeterCacheForms, PollsWithinOneMillisecondAnswerFromTheCache) {
  source.levels = {10, 20, 30};
  source.clips = {0, 1, 0};
  EXPECT_EQ(PollAll('e'), (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(source.reads, 1);

  source.levels = {11, 21, 31};
  EXPECT_EQ(PollAll('e'), (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(clips[1], 1);
  win::headless::AdvanceClock(1);  // 1 ms is not more than 1 ms
  EXPECT_EQ(PollOne('e', 2), 20);
  EXPECT_EQ(source.reads, 1);

  win::headless::AdvanceClock(1);
  EXPECT_EQ(PollAll('e'), (std::vector<std::int32_t>{11, 21, 31}));
  EXPECT_EQ(source.reads, 2);
}

TEST_P(MeterCacheForms, PeakTakenByOneReaderIsHeldOnceForAnother) {
  source.levels = {100, 5, 5};
  EXPECT_EQ(PollAll('e')[0], 100);
  source.levels = {20, 5, 5};
  win::headless::AdvanceClock(2);
  EXPECT_EQ(PollAll('i')[0], 100);
  win::headless::AdvanceClock(2);
  EXPECT_EQ(PollAll('i')[0], 20);

  // A reader that polls again itself sees the fall at once.
  source.levels = {90, 5, 5};
  win::headless::AdvanceClock(2);
  EXPECT_EQ(PollOne('e', 1), 90);
  source.levels = {30, 5, 5};
  win::headless::AdvanceClock(2);
  EXPECT_EQ(PollOne('e', 1), 30);
}

TEST_P(MeterCacheForms, SingleMeterPollRefreshesTheOthersAndMarksEveryMeter) {
  source.levels = {50, 60, 70};
  PollAll('e');
  source.levels = {10, 20, 30};
  source.clips = {1, 0, 1};
  win::headless::AdvanceClock(2);
  EXPECT_EQ(PollOne('i', 2), 60);  // meter 2's peak, held for the other reader
  // The same millisecond: the held levels as refreshed, without a peak for meters 1 and 3.
  EXPECT_EQ(PollAll('e'), (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(clips[0], 1);
  EXPECT_EQ(clips[2], 1);
  EXPECT_EQ(source.reads, 2);
  if (ObjectForm()) {
    for (std::int32_t meter = 1; meter <= 3; ++meter) EXPECT_EQ(cache->GetMeter(meter)->Entry().readerTag, 'i');
  }
}

TEST_P(MeterCacheForms, ResetReadAsksTheOwnerAndClearsWithoutMovingTheRefreshTime) {
  source.levels = {40, 50, 60};
  source.clips = {1, 1, 1};
  PollAll('e');
  win::headless::AdvanceClock(5);
  std::vector<std::int32_t> levels(3, -1);
  std::int32_t level = 77;
  cache->ReadLevels('e', levels.data(), clips, 2, &level, 1);
  EXPECT_EQ(source.reads, 2);
  EXPECT_EQ(level, 77);  // not used by a reset read
  if (ObjectForm()) {
    EXPECT_EQ(levels, (std::vector<std::int32_t>{40, 50, 60}));  // the fresh values stay
    EXPECT_EQ(clips[0], 1);
    for (std::int32_t meter = 1; meter <= 3; ++meter) {
      EXPECT_EQ(cache->GetMeter(meter)->Entry().level, 0);
      EXPECT_EQ(cache->GetMeter(meter)->Entry().clip, 0);
    }
  } else {
    EXPECT_EQ(levels, (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(clips[0], 0);
  }

  // The refresh time is still that of the last poll: this one refreshes.
  source.levels = {1, 2, 3};
  EXPECT_EQ(PollAll('e'), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(source.reads, 3);
}

// The host's meter index passes through unchecked: outside the meters only the single level
// is written, and neither the owner nor the arrays are touched.
TEST_P(MeterCacheForms, MeterIndexOutsideTheMetersAnswersZero) {
  source.levels = {10, 20, 30};
  for (std::int32_t index : {0, 4, 99, -2, INT32_MIN}) {
    win::headless::AdvanceClock(2);
    std::vector<std::int32_t> levels(3, -1);
    std::int32_t level = -1;
    cache->ReadLevels('e', levels.data(), clips, index, &level, 0);
    EXPECT_EQ(level, 0) << index;
    EXPECT_EQ(levels, (std::vector<std::int32_t>{-1, -1, -1})) << index;
    EXPECT_EQ(clips[0], 9) << index;
  }
  EXPECT_EQ(source.reads, 0);
}

INSTANTIATE_TEST_SUITE_P(BothForms, MeterCacheForms, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ObjectForm") : std::string("PlainForm");
                         });

// Near the wrap of the millisecond counter the rule keeps refreshing after more than 1 ms
// and only then; also a first poll long after the counter passed 2^31.
TEST(MeterCache, RefreshRuleHoldsAcrossTheWrapOfTheCounter) {
  win::headless::UseVirtualClock(true);
  win::headless::SetVirtualTime(0x90000000u);
  LevelSource source;
  source.levels = {1};
  source.clips = {0};
  MeterCache cache(&source, 1);
  std::int32_t level = 0;
  std::uint8_t clip = 0;
  cache.ReadLevels('e', &level, &clip, kAll, nullptr, 0);
  EXPECT_EQ(source.reads, 1);

  win::headless::SetVirtualTime(0xFFFFFFFEu);
  const struct {
    win::DWORD advance;
    int reads;
  } steps[] = {{0, 2}, {1, 2}, {1, 3}, {1, 3}, {1, 4}, {1, 4}, {2, 5}, {5, 6}};
  for (const auto& step : steps) {
    win::headless::AdvanceClock(step.advance);
    cache.ReadLevels('e', &level, &clip, kAll, nullptr, 0);
    EXPECT_EQ(source.reads, step.reads) << std::hex << win::GetTickCount();
  }
}

TEST(MeterCache, MetersAreFoundByPositionAndType) {
  MeterCache cache;
  EXPECT_EQ(CodeOf([&] { cache.AddMeter(nullptr); }), -7053);
  EXPECT_EQ(cache.GetMeterCount(), 0);
  cache.AddMeter(new MeterInfo("In", 7, 1));
  cache.AddMeter(new MeterInfo(8));
  cache.AddMeter(new MeterInfo("Out", 7, 2));
  EXPECT_EQ(cache.GetMeterCount(), 3);
  EXPECT_EQ(cache.GetMeter(3)->GetName(), "Out");
  EXPECT_EQ(cache.GetMeter(3)->GetOrientation(), 2);
  EXPECT_EQ(cache.GetMeter(0), nullptr);
  EXPECT_EQ(cache.GetMeter(4), nullptr);
  EXPECT_EQ(cache.CountMetersOfType(7), 2);
  EXPECT_EQ(cache.CountMetersOfType(9), 0);

  const struct {
    EMeterType type;
    std::int32_t n;
    std::int32_t position;
  } cases[] = {{7, 1, 1}, {7, 2, 3}, {7, 3, 0}, {8, 1, 2}, {8, 2, 0}, {9, 1, 0}, {7, 0, 0}, {7, -1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(cache.FindMeterOfType(c.type, c.n), c.position) << c.type << " " << c.n;
  }
}

TEST(MeterCache, PlainFormCountIsChecked) {
  EXPECT_EQ(CodeOf([] { MeterCache cache(nullptr, -1); }), -7401);
  EXPECT_EQ(CodeOf([] { MeterCache cache(nullptr, 32768); }), -7401);
  MeterCache largest(nullptr, 32767);
  EXPECT_EQ(largest.GetMeterCount(), 0);  // the plain form has no meter objects
}

TEST(MeterCache, WithoutAnOwnerPollsAnswerTheHeldLevels) {
  win::headless::UseVirtualClock(true);
  win::headless::SetVirtualTime(1000);
  MeterCache cache;
  cache.AddMeter(new MeterInfo(1));
  cache.GetMeter(1)->Entry().level = 12;
  std::int32_t level = 12;  // an owner that fills nothing leaves the array as it was
  std::uint8_t clip = 0;
  cache.ReadLevels('e', &level, &clip, kAll, nullptr, 0);
  EXPECT_EQ(level, 12);
  std::int32_t single = -1;
  cache.ReadLevels('e', &level, &clip, 1, &single, 0);
  EXPECT_EQ(single, 12);
}

// Pollers on several threads. One poller is inside the cache, taking fresh levels from a
// process that holds it there; two more arrive and wait. The peak the host's reader took
// before goes to the process's own reader once, and the waiting pollers answer afterwards
// from what it left.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool release = false;
  int waiting = 0;

  template <class Predicate>
  bool WaitFor(std::unique_lock<std::mutex>& lock, Predicate predicate) {
    return changed.wait_for(lock, std::chrono::seconds(30), predicate);
  }
};
Gate* g_gate = nullptr;

void NoteWaitingPoller() {
  std::lock_guard<std::mutex> lock(g_gate->mutex);
  ++g_gate->waiting;
  g_gate->changed.notify_all();
}

struct HoldingSource : LevelSource {
  bool hold = false;
  void ReadMeterLevels(std::int32_t* out, std::uint8_t* outClips) override {
    LevelSource::ReadMeterLevels(out, outClips);
    if (!hold) return;
    std::unique_lock<std::mutex> lock(g_gate->mutex);
    g_gate->inside = true;
    g_gate->changed.notify_all();
    g_gate->WaitFor(lock, [] { return g_gate->release; });
  }
};

TEST(MeterCache, PollersOnSeveralThreadsWaitForTheOneInsideAndKeepThePeak) {
  win::headless::UseVirtualClock(true);
  win::headless::SetVirtualTime(1000);
  Gate gate;
  g_gate = &gate;
  meter_cache_testing::SetWaitHook(&NoteWaitingPoller);

  HoldingSource source;
  source.levels = {100};
  source.clips = {1};
  MeterCache cache;
  cache.AddMeter(new MeterInfo(1));
  cache.SetOwner(&source);
  std::int32_t hostLevel = 0;
  std::uint8_t hostClip = 0;
  cache.ReadLevels('e', &hostLevel, &hostClip, kAll, nullptr, 0);
  ASSERT_EQ(hostLevel, 100);

  source.levels = {20};
  source.hold = true;
  win::headless::AdvanceClock(2);
  std::int32_t ownLevel = 0;
  std::uint8_t ownClip = 0;
  std::thread own([&] { cache.ReadLevels('i', &ownLevel, &ownClip, kAll, nullptr, 0); });
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    ASSERT_TRUE(gate.WaitFor(lock, [&] { return gate.inside; }));
  }

  std::int32_t hostFresh = 0, hostSingle = 0, otherLevel = 0;
  std::uint8_t clips[2] = {0, 0};
  std::thread host([&] { cache.ReadLevels('e', &hostFresh, &clips[0], 1, &hostSingle, 0); });
  std::thread other([&] { cache.ReadLevels('a', &otherLevel, &clips[1], kAll, nullptr, 0); });
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    ASSERT_TRUE(gate.WaitFor(lock, [&] { return gate.waiting == 2; }));
    gate.release = true;
    gate.changed.notify_all();
  }
  own.join();
  host.join();
  other.join();
  meter_cache_testing::SetWaitHook(nullptr);

  EXPECT_EQ(ownLevel, 100);
  EXPECT_EQ(hostSingle, 20);
  EXPECT_EQ(otherLevel, 20);
  EXPECT_EQ(clips[1], 1);
  EXPECT_EQ(source.reads, 2);
}

}  // namespace
