// Telling a render ahead of real time from playback, cycle by cycle, as hosts run: what
// the plug-in's own clock shows against the audio the host processed. The clock here is a
// model: hosts paced by a device (each cycle due a period after the last, late ones caught
// up or dropped, cycles in bursts, a first call woke late), and hosts rendering as fast as
// they can or little faster than real time, held up now and then by a busy machine, with
// a unit that answers each request a set time later and the plug-in's waits taking their
// time. A render is judged by what plays: every block whose reply the unit sent within the
// latency plays it. Playback is judged by the waits: none once the host has slept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "HostPace.h"
#include "RenderPace.h"

namespace {

constexpr double kRate = 48000.0;

// A run of cycles of one kind, and what the plug-in must make of it.
struct Phase {
  int calls;
  VstInt32 frames = 256;
  // Paced by a device: cycle i is due i periods after the phase began (a burst of `burst`
  // cycles all at its first one's time); a cycle that comes late is followed by the ones
  // due at once. Otherwise the host takes 1/speed of each cycle's audio and goes on.
  bool paced = true;
  double speed = 40.0;
  int burst = 1;
  // Before the phase the host stops this long; with `dropsMissed` a paced host skips the
  // cycles it missed (a JACK host after an xrun) instead of catching up; with `relocates`
  // its transport starts somewhere else (an export, a play after a stop).
  double gap = 0.0;
  bool dropsMissed = false;
  bool relocates = false;
  // Its transport stands: the host runs its cycles in real time without moving it.
  bool stands = false;
  // The phase's first call comes this long after it was due (a busy machine wakes the
  // host's thread late), the rest keep the schedule.
  double firstLate = 0.0;
  // A paced cycle comes up to this late, varying from cycle to cycle.
  double jitter = 0.0;
  // While the plug-in takes a cycle for a render, its blocks wait this long (a real-time
  // host catching up at the smallest latency outruns its replies).
  double waitsWhenRendering = 0.0;
  // The machine holds the host up `held` seconds after every `heldEvery`th cycle (from
  // `heldFrom`), growing by `heldGrowth` each time.
  int heldEvery = 0;
  int heldFrom = 0;
  double held = 0.0;
  double heldGrowth = 0.0;
  // A render: the unit answers each request this long after it (within the latency of
  // `latency` cycles), and every block must play its reply. Zero: not judged by what plays.
  double unitAnswersAfter = 0.0;
  int latency = 8;
  // From this cycle of the phase on, the plug-in may wait (1), may not (0); -1: either.
  int settlesBy = 0;
  int offline = -1;
};

struct PaceCase {
  std::string name;
  std::vector<Phase> phases;
};

void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

class RenderPaceTable : public testing::TestWithParam<PaceCase> {};

TEST_P(RenderPaceTable, WaitsWhereTheHostIsAheadOfRealTimeAndPlaysEveryReplyThere) {
  RenderPace pace;
  double now = 100.0;
  double position = 0.0;
  double waited = 0.0;
  // When each of the last cycles' replies comes.
  std::deque<double> replies;
  int index = 0;
  for (const Phase& phase : GetParam().phases) {
    SCOPED_TRACE("phase " + std::to_string(index++));
    const double period = phase.frames / kRate;
    now += phase.gap;
    if (phase.relocates) {
      position += 10 * kRate;
      replies.clear();
    }
    const double start = (phase.dropsMissed || phase.relocates ? now : now - phase.gap) - phase.firstLate;
    double heldFor = phase.held;
    for (int call = 0; call < phase.calls; ++call) {
      if (phase.paced) {
        const double due = start + (call / phase.burst) * phase.burst * period;
        now = std::max(now + 1e-5, due + phase.jitter * ((call * 7) % 10) / 10.0);
      }
      pace.observe(now, period, position, kRate, waited);
      const bool offline = pace.rendering();
      if (phase.offline >= 0 && call >= phase.settlesBy) {
        ASSERT_EQ(offline, phase.offline == 1) << "cycle " << call;
      }
      if (phase.unitAnswersAfter > 0.0 && replies.size() >= static_cast<std::size_t>(phase.latency)) {
        const double reply = replies[replies.size() - static_cast<std::size_t>(phase.latency)];
        if (reply > now) {
          // Never past what the host's lead allows, and it must allow the reply.
          ASSERT_TRUE(offline) << "cycle " << call << " played before its reply came, " << (reply - now) * 1e3
                               << " ms early";
          ASSERT_GE(pace.waitUntil(), reply) << "cycle " << call << " gave up on its reply";
          waited += reply - now;
          now = reply;
        }
      }
      if (offline && phase.waitsWhenRendering > 0.0) {
        const double wait = std::min(phase.waitsWhenRendering, std::max(pace.waitUntil() - now, 0.0));
        waited += wait;
        now += wait;
      }
      if (phase.unitAnswersAfter > 0.0) replies.push_back(now + phase.unitAnswersAfter);
      if (replies.size() > 32) replies.pop_front();
      now += phase.paced ? 1e-5 : period / phase.speed;
      if (!phase.stands) position += phase.frames;
      if (phase.heldEvery > 0 && call >= phase.heldFrom && (call - phase.heldFrom) % phase.heldEvery == 0) {
        now += heldFor;
        heldFor += phase.heldGrowth;
      }
    }
    if (phase.paced) now = std::max(now, start + phase.calls * period);
  }
}

std::vector<PaceCase> PaceCases() {
  const double period = 256 / kRate;
  // A unit four periods late at the default latency of 8.
  const double lateUnit = 4 * period;
  const Phase playback{.calls = 400, .offline = 0};
  const Phase exportFast{.calls = 400, .paced = false, .unitAnswersAfter = lateUnit};
  Phase exportAfterPlay = exportFast;
  exportAfterPlay.relocates = true;
  exportAfterPlay.gap = 0.3;
  Phase exportJustAfterPlay = exportAfterPlay;
  exportJustAfterPlay.gap = 0.1;
  Phase exportLongAfterPlay = exportAfterPlay;
  exportLongAfterPlay.gap = 0.8;
  Phase exportJustAfterStanding = exportFast;
  exportJustAfterStanding.gap = 0.1;
  // The smallest latency, a unit most of a period late.
  Phase exportAtLatency2 = exportFast;
  exportAtLatency2.latency = 2;
  exportAtLatency2.unitAnswersAfter = 0.9 * period;
  return {
      {"PlaybackNeverWaits", {{.calls = 2000, .jitter = 0.002, .offline = 0}}},
      {"AnExport", {exportFast}},
      {"AnExportAtTheSmallestLatency", {exportAtLatency2}},
      {"AnExportAsFastAsMusEsBounce", {{.calls = 2000, .paced = false, .speed = 36.0, .unitAnswersAfter = lateUnit}}},
      {"AnExportAfterPlaybackOnTheSameTransport", {playback, exportFast}},
      {"AnExport100msAfterPlayback", {playback, exportJustAfterPlay}},
      {"AnExport300msAfterPlayback", {playback, exportAfterPlay}},
      {"AnExport800msAfterPlayback", {playback, exportLongAfterPlay}},
      // A host that runs its cycles with the transport standing (as Qtractor does for an
      // instrument) and then exports from there: the time it stood owes nothing.
      {"AnExportRightAfterCyclesWithTheTransportStanding",
       {{.calls = 400, .burst = 2, .stands = true, .offline = 0}, exportJustAfterStanding}},
      {"AnExportAfterBurstyPlayback", {{.calls = 640, .burst = 32, .offline = -1}, exportAfterPlay}},
      // The unit at the end of the latency keeps a render at real time: it stays one.
      {"ItsOwnWaitsDoNotEndARender", {{.calls = 4000, .paced = false, .unitAnswersAfter = lateUnit}}},
      {"ItsOwnWaitsDoNotEndARenderAtLatency2",
       {{.calls = 4000, .paced = false, .unitAnswersAfter = 0.9 * period, .latency = 2}}},
      // Ardour's export on a busy machine: held up 20-380 ms now and then, 2-26 times real time.
      {"ARenderHeldUpNowAndThen",
       {{.calls = 4000,
         .paced = false,
         .speed = 3.0,
         .heldEvery = 300,
         .heldFrom = 100,
         .held = 0.02,
         .heldGrowth = 0.03,
         .unitAnswersAfter = lateUnit}}},
      {"ARenderLittleFasterThanRealTimeHeldUpEverySecond",
       {{.calls = 4000,
         .paced = false,
         .speed = 1.5,
         .heldEvery = 180,
         .heldFrom = 5,
         .held = 0.4,
         .unitAnswersAfter = lateUnit}}},
      {"ARenderHeldUpEarly",
       {{.calls = 2000,
         .paced = false,
         .speed = 2.0,
         .heldEvery = 1000,
         .heldFrom = 6,
         .held = 0.01,
         .unitAnswersAfter = lateUnit}}},
      // Held up a moment after its first waits, still within a late start's lead (Qtractor's
      // export beside busy loops): it waited longer than that lead, so it was no late start.
      {"ARenderHeldUpAfterItsFirstWaitsWithinALateStartsLead",
       {{.calls = 400,
         .paced = false,
         .heldEvery = 1000,
         .heldFrom = 40,
         .held = 0.005,
         .unitAnswersAfter = 7.5 * period}}},
      {"ARenderTooSlowToNeedWaitsIsNone", {{.calls = 400, .paced = false, .speed = 0.9, .offline = 0}}},
      // A stall, then the cycles it held back at once, the deadlines kept: no lead, however long.
      {"AStallCaughtUpIsNoLead",
       {playback,
        {.calls = 400, .gap = 0.3, .offline = 0},
        {.calls = 400, .gap = 1.2, .offline = 0},
        {.calls = 1200, .gap = 5.0, .offline = 0}}},
      {"TwoStallsACycleApart",
       {playback, {.calls = 1, .gap = 0.7, .offline = 0}, {.calls = 400, .gap = 0.7, .offline = 0}}},
      // Bursts: the first is as an export's start; the host's reach is known after it.
      {"BurstsAreNoRender",
       {{.calls = 32, .burst = 32},
        {.calls = 640, .burst = 32, .offline = 0},
        {.calls = 640, .burst = 16, .offline = 0}}},
      // A busy machine wakes the host late from the sleep after its first burst, by more
      // than a cycle: still real time.
      {"BurstsWhoseFirstSleepWakesLate",
       {{.calls = 672,
         .burst = 32,
         .heldEvery = 1000,
         .heldFrom = 31,
         .held = 32 * period + 0.009,
         .settlesBy = 32,
         .offline = 0}}},
      {"ADevicePeriodInSmallCalls", {{.calls = 4, .burst = 4}, {.calls = 4000, .burst = 4, .offline = 0}}},
      // The first burst's first call came late: the schedule, not that call, is real time.
      {"BurstsAfterALateFirstCallAreNoRender",
       {{.calls = 40, .burst = 4, .firstLate = 0.05, .settlesBy = 40, .offline = -1},
        {.calls = 800, .burst = 4, .offline = 0}}},
      // Its catch-up outran the replies at the smallest latency: blocks waited before it slept.
      {"BurstsAfterALateFirstCallWhoseCatchUpWaited",
       {{.calls = 40, .burst = 4, .firstLate = 0.02, .waitsWhenRendering = 0.004, .settlesBy = 40},
        {.calls = 800, .burst = 4, .waitsWhenRendering = 0.004, .offline = 0}}},
      // ... and the machine broke that catch-up up, so that it looked as a sleep on schedule.
      {"BurstsAfterALateFirstCallWhoseCatchUpTheMachineBroke",
       {{.calls = 40,
         .burst = 4,
         .firstLate = 0.02,
         .waitsWhenRendering = 0.004,
         .heldEvery = 1000,
         .heldFrom = 2,
         .held = 0.005,
         .settlesBy = 40},
        {.calls = 800, .burst = 4, .waitsWhenRendering = 0.004, .offline = 0}}},
      {"BurstsOf8AfterALateFirstCall",
       {{.calls = 40, .burst = 8, .firstLate = 0.02, .settlesBy = 40}, {.calls = 800, .burst = 8, .offline = 0}}},
      {"AHoldUpAfterALateFirstCallIsNoRender",
       {{.calls = 400,
         .firstLate = 0.050,
         .heldEvery = 1000,
         .heldFrom = 50,
         .held = 0.03,
         .settlesBy = 16,
         .offline = 0}}},
      {"BackToPlaybackAfterAnExport",
       {exportFast, {.calls = 400, .gap = 0.5, .relocates = true, .settlesBy = 1, .offline = 0}}},
      // A host that dropped what a stall missed owes nothing a little later.
      {"ADroppedStallIsForgiven",
       {playback, {.calls = 400, .gap = 0.3, .dropsMissed = true, .offline = 0}, exportFast}},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderPaceTable, testing::ValuesIn(PaceCases()),
                         [](const auto& info) { return info.param.name; });

// A render's waits take it behind real time by a cycle at most: the time allowed is the
// lead and one cycle.
TEST(RenderPace, AWaitIsBoundedByTheLead) {
  RenderPace pace;
  double now = 10.0;
  const double period = 256 / kRate;
  for (int call = 0; call < 10; ++call) {
    pace.observe(now, period, call * 256.0, kRate, 0.0);
    now += period / 40.0;
  }
  pace.observe(now, period, 2560.0, kRate, 0.0);
  ASSERT_TRUE(pace.rendering());
  // Ten cycles' audio in a quarter of one cycle's time: the lead is the difference.
  EXPECT_NEAR(pace.waitUntil() - now, 10 * period - 10 * period / 40.0 + period, 1e-9);
}

// Several instances of one host: the first to begin a cycle tells it once; a host saying
// it renders offline may always wait, one saying real time is judged by its pace.
TEST(HostPace, ACycleIsTheHostsOnceAndTheLevelIsTheCallers) {
  HostPace pace;
  double now = 50.0;
  static double clockNow = 0.0;
  const double period = 256 / kRate;
  for (std::uint32_t block = 0; block < 20; ++block) {
    // Four instances on one thread, each beginning the same cycle.
    for (int instance = 0; instance < 4; ++instance) {
      clockNow = now;
      pace.cycleBegins(
          block, [] { return clockNow; }, period, block * 256.0, kRate);
      now += period / 160.0;
    }
  }
  // Twenty cycles in an eighth of their time: a render, whatever the host says.
  EXPECT_TRUE(pace.offline(kVstProcessLevelRealtime));
  EXPECT_TRUE(pace.offline(kVstProcessLevelUnknown));
  EXPECT_GT(pace.waitUntil(kVstProcessLevelUnknown), now - period);
  EXPECT_TRUE(std::isinf(pace.waitUntil(kVstProcessLevelOffline)));

  HostPace playing;
  for (std::uint32_t block = 0; block < 20; ++block) {
    for (int instance = 0; instance < 4; ++instance) {
      clockNow = 50.0 + block * period + instance * 1e-5;
      playing.cycleBegins(
          block, [] { return clockNow; }, period, block * 256.0, kRate);
    }
  }
  EXPECT_FALSE(playing.offline(kVstProcessLevelUnknown));
  EXPECT_TRUE(playing.offline(kVstProcessLevelOffline));
}

}  // namespace
