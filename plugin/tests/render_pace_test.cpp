// Telling a render ahead of real time from playback, call by call, as hosts call: what the
// host says, or what the plug-in's own clock shows against the audio processed. The clock
// here is a model: hosts paced by a device (each cycle due a period after the last, late
// ones caught up or dropped, cycles in bursts), and hosts rendering as fast as they can,
// with the plug-in's own waits taking their time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "RenderPace.h"

namespace {

constexpr double kRate = 48000.0;

// A run of calls of one kind, and what the plug-in must make of it.
struct Phase {
  int calls;
  VstInt32 frames = 256;
  int cycle = 256;  // the host's cycle, which a call may be part of
  // Paced by a device: call i is due i periods after the phase began (a burst of `burst`
  // calls all at its first call's time); a call that comes late is followed by the ones
  // due at once. Otherwise the host takes 1/speed of each call's audio and calls again.
  bool paced = true;
  double speed = 40.0;
  int burst = 1;
  // Before the phase the host stops calling this long; with `dropsMissed` a paced host
  // skips the cycles it missed (a JACK host after an xrun) instead of catching up.
  double gap = 0.0;
  bool dropsMissed = false;
  // The phase's first call comes this long after it was due (a busy machine wakes the
  // host's thread late), the rest keep the schedule.
  double firstLate = 0.0;
  // A paced call comes up to this late, varying from call to call.
  double jitter = 0.0;
  // The machine holds the host up this long after the phase's call `heldAt`.
  int heldAt = -1;
  double held = 0.0;
  VstInt32 level = kVstProcessLevelUnknown;
  // Where the plug-in may wait, it waits this share of each call's audio (a unit that
  // answers late), within what it is allowed.
  double waitShare = 0.0;
  // From this call of the phase on, every call may wait (1) or may not (0); -1: either.
  int settlesBy = 0;
  int offline = 0;
};

struct PaceCase {
  std::string name;
  std::vector<Phase> phases;
};

void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

class RenderPaceTable : public testing::TestWithParam<PaceCase> {};

TEST_P(RenderPaceTable, WaitsOnlyWhereTheHostIsAheadOfRealTimeAndNoLonger) {
  RenderPace pace;
  double now = 100.0;
  int index = 0;
  for (const Phase& phase : GetParam().phases) {
    SCOPED_TRACE("phase " + std::to_string(index++));
    const double period = phase.frames / kRate;
    now += phase.gap;
    double start = (phase.dropsMissed ? now : now - phase.gap) - phase.firstLate;
    for (int call = 0; call < phase.calls; ++call) {
      if (phase.paced) {
        const double due = start + (call / phase.burst) * phase.burst * period;
        now = std::max(now + 1e-5, due + phase.jitter * ((call * 7) % 10) / 10.0);
      }
      pace.observe(phase.level, now, phase.frames, kRate, phase.cycle);
      const bool offline = pace.offline();
      if (phase.offline >= 0 && call >= phase.settlesBy) {
        ASSERT_EQ(offline, phase.offline == 1) << "call " << call;
      }
      double spent = phase.paced ? 1e-5 : period / phase.speed;
      if (offline && phase.waitShare > 0.0) {
        // Never past what the host's lead allows.
        const double until = pace.waitUntil();
        ASSERT_GE(until, now);
        const double wait = std::min(phase.waitShare * period, until - now);
        pace.noteWaited(wait);
        spent += wait;
      }
      now += spent;
      if (call == phase.heldAt) now += phase.held;
    }
    if (phase.paced) now = std::max(now, start + phase.calls * period);
  }
}

std::vector<PaceCase> PaceCases() {
  const Phase playback{.calls = 400};
  const Phase exportFast{.calls = 400, .paced = false, .settlesBy = 2, .offline = 1};
  return {
      {"PlaybackNeverWaits", {{.calls = 2000, .jitter = 0.002, .level = kVstProcessLevelUser}}},
      // A unit's latency is two blocks or more: the third is the first that may wait.
      {"AnExportWaitsFromItsThirdCall", {exportFast}},
      {"AnExportAfterPlaybackWaitsAtOnce", {playback, exportFast}},
      {"AnExportWithoutAClockOfTheHostsAfterAPause",
       {playback, {.calls = 400, .paced = false, .gap = 3.0, .settlesBy = 2, .offline = 1}}},
      // The plug-in's own waits bring the render down to 1.1 times real time: it stays one.
      {"ItsOwnWaitsDoNotEndARender", {{.calls = 2000, .paced = false, .waitShare = 0.9, .settlesBy = 2, .offline = 1}}},
      // A unit slower than real time: the waits spend the lead and stop, the render goes on.
      {"AUnitSlowerThanRealTimeKeepsItARender",
       {{.calls = 2000, .paced = false, .waitShare = 1.05, .settlesBy = 2, .offline = 1}}},
      // A busy machine holds a render up for more than a call's audio right after a wait spent
      // its lead: it falls behind, it does not come back to real time.
      {"ARenderHeldUpAfterAWaitStaysOne",
       {{.calls = 400, .paced = false, .heldAt = 8, .held = 0.008, .waitShare = 8.0, .settlesBy = 2, .offline = 1}}},
      {"ARenderTooSlowToNeedWaitsIsNone", {{.calls = 400, .paced = false, .speed = 0.9, .offline = 0}}},
      {"TheHostSaysOfflineWhateverItsPace", {{.calls = 100, .level = kVstProcessLevelOffline, .offline = 1}}},
      {"TheHostSaysRealTimeWhateverItsPace", {{.calls = 400, .paced = false, .level = kVstProcessLevelRealtime}}},
      // A stall, then the cycles it held back at once, the deadlines kept: no lead.
      {"AStallCaughtUpIsNoLead", {playback, {.calls = 400, .gap = 0.3}, {.calls = 400, .gap = 0.3, .level = 1}}},
      // Bursts: the first is as an export's start; the host's reach is known after it.
      {"BurstsAreNoRender",
       {{.calls = 32, .burst = 32, .offline = -1}, {.calls = 640, .burst = 32}, {.calls = 640, .burst = 16}}},
      // The first burst's first call came late: the schedule, not that call, is real time.
      {"BurstsAfterALateFirstCallAreNoRender",
       {{.calls = 32, .burst = 32, .firstLate = 0.004, .offline = -1}, {.calls = 640, .burst = 32}}},
      // A loop's wrap or an automation event cuts the cycle in two calls.
      {"ACycleInTwoCalls", {{.calls = 2000, .frames = 128, .cycle = 256, .burst = 2, .jitter = 0.001}}},
      {"ADevicePeriodInSmallCalls", {{.calls = 4, .burst = 4, .offline = -1}, {.calls = 4000, .burst = 4}}},
      {"BackToPlaybackLosesTheRendersLead", {exportFast, {.calls = 400, .settlesBy = 200}}},
      // A first call woke many cycles late and the host caught up: as an export's start, until
      // the host keeps real time. The lead that left is none, and a catch-up after a shorter
      // hold-up is no render.
      {"AHoldUpAfterALateFirstCallIsNoRender",
       {{.calls = 400, .firstLate = 0.050, .heldAt = 50, .held = 0.03, .settlesBy = 16, .offline = 0}}},
      // A host that dropped what a stall missed owes nothing a few seconds later.
      {"ADroppedStallIsForgiven",
       {playback,
        {.calls = 2000, .gap = 0.3, .dropsMissed = true},
        {.calls = 400, .paced = false, .settlesBy = 2, .offline = 1}}},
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
    pace.observe(kVstProcessLevelUnknown, now, 256, kRate, 256);
    now += period / 40.0;
  }
  pace.observe(kVstProcessLevelUnknown, now, 256, kRate, 256);
  ASSERT_TRUE(pace.offline());
  // Ten calls' audio in a quarter of one call's time: the lead is the difference.
  EXPECT_NEAR(pace.waitUntil() - now, 10 * period - 10 * period / 40.0 + period, 1e-9);
}

}  // namespace
