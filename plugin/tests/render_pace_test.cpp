// Telling an offline render from playback, call by call, as hosts call: what the host
// says, or what its clock shows against the frames and the transport.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "RenderPace.h"

namespace {

constexpr double kRate = 48000.0;

// A run of calls of one kind, and what the plug-in must make of it.
struct Phase {
  int calls;
  VstInt32 frames = 1024;
  double speed = 1.0;        // how much faster than real time the host's clock shows it
  double transport = 1.0;    // the transport's move per frame (2: varispeed; 0: stopped)
  int burst = 1;             // the clock moves only once for this many calls, all at once
  double clockStepNs = 0.0;  // instead: the clock moves this much per call (a fresh clock)
  VstInt32 level = kVstProcessLevelUnknown;
  bool nanosValid = true;
  int wrapEvery = 0;  // the transport goes back to 0 every this many calls (a loop)
  // From this call of the phase on, every call is offline (1) or real time (0); -1: any.
  int settlesBy = 0;
  int offline = 0;
};

struct PaceCase {
  std::string name;
  std::vector<Phase> phases;
};

void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

class RenderPaceTable : public testing::TestWithParam<PaceCase> {};

TEST_P(RenderPaceTable, WaitsOnlyWhereTheHostRendersFasterThanRealTime) {
  RenderPace pace;
  VstTimeInfo time{};
  time.sampleRate = kRate;
  time.nanoSeconds = 1e9;
  int index = 0;
  for (const Phase& phase : GetParam().phases) {
    SCOPED_TRACE("phase " + std::to_string(index++));
    double pendingNs = 0.0;
    for (int call = 0; call < phase.calls; ++call) {
      time.flags = phase.nanosValid ? kVstNanosValid : 0;
      if (phase.wrapEvery > 0 && call % phase.wrapEvery == 0) time.samplePos = 0.0;
      pace.observe(phase.level, time, phase.frames);
      if (phase.offline >= 0 && call >= phase.settlesBy) {
        ASSERT_EQ(pace.offline(), phase.offline == 1) << "call " << call;
      }
      const double duration = phase.frames * 1e9 / kRate;
      pendingNs += phase.clockStepNs > 0.0 ? phase.clockStepNs : duration / phase.speed;
      if ((call + 1) % phase.burst == 0) {
        time.nanoSeconds += pendingNs;
        pendingNs = 0.0;
      }
      time.samplePos += phase.frames * phase.transport;
    }
  }
}

std::vector<PaceCase> PaceCases() {
  const Phase realTime{.calls = 200};
  const Phase export10{.calls = 200, .speed = 10.0, .settlesBy = 8, .offline = 1};
  return {
      {"PlaybackNeverWaits", {realTime}},
      {"AnExportShownByTheClockWaitsFromItsNinthCall", {export10}},
      {"TheHostSaysOfflineWhateverItsClock", {{.calls = 50, .level = kVstProcessLevelOffline, .offline = 1}}},
      {"TheHostSaysRealTimeWhateverItsClock", {{.calls = 200, .speed = 10.0, .level = kVstProcessLevelRealtime}}},
      {"NoClockNoWait", {{.calls = 200, .speed = 10.0, .nanosValid = false}}},
      // A stall, then the blocks it held back at once: a few fast calls are playback.
      {"ABurstAfterAStallIsPlayback",
       {{.calls = 30}, {.calls = 5, .speed = 1e6}, {.calls = 200}, {.calls = 4, .speed = 1e6}, {.calls = 100}}},
      // A device's period of 1024 processed as 16 calls of 64 in a row.
      {"ADevicePeriodInSmallCallsIsPlayback", {{.calls = 2000, .frames = 64, .burst = 16}}},
      {"AFastTransportIsNoRender", {{.calls = 200, .transport = 2.5}}},
      // Ardour's clock is fresh on every query: standing, its transport shows nothing.
      {"AStoppedTransportIsNoRender", {{.calls = 500, .transport = 0.0, .clockStepNs = 1000.0}}},
      {"BackToPlaybackWithinAWindow", {export10, {.calls = 100, .settlesBy = 7, .offline = 0}}},
      {"AStopEndsTheRenderWithinAWindow", {export10, {.calls = 100, .transport = 0.0, .settlesBy = 4, .offline = 0}}},
      {"ALoopInTheRenderKeepsItOffline",
       {export10, {.calls = 200, .speed = 10.0, .wrapEvery = 20, .settlesBy = 0, .offline = 1}}},
      {"SlowerThanTheLeavingPaceIsPlaybackAgain", {export10, {.calls = 100, .speed = 1.4, .settlesBy = 12}}},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderPaceTable, testing::ValuesIn(PaceCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
