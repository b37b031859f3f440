// A loop range in Debian's Ardour 7.3, headless (ardour7-lua, the Dummy backend, 48 kHz, 256
// frames): an effect track with Quorvin FX and an instrument track with Quorvin Instrument
// stream to one simulated unit. Where the loop wraps, Ardour splits its cycle for every
// plug-in (calls of 64, 128 or 192 frames): through every wrap the effect still plays each
// sample as the unit's answer (the negation) to the input exactly the reported delay
// before, neither plug-in's latency as Ardour reads it ever changes, and once the loop is
// off and the session played from the start, every note comes out on its own sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ArdourDelayProbe.h"
#include "ArdourNotes.h"
#include "ArdourOutputProbe.h"
#include "ArdourSessionTest.h"
#include "codec/Datagrams.h"
#include "test_support.h"

namespace ardour_loop {
namespace {

using ardourtest::DelayProbeRecord;

constexpr int kNotes = 20;
constexpr int kInstrumentRouting = 1;
constexpr int kEffectRouting = 2;
// 1 s to 2.5 s: 281.25 cycles a pass, so that the wraps split cycles at 64, 128 and 192
// frames, and one in four falls on a cycle's edge.
constexpr long kLoopStart = 48000, kLoopEnd = 120000;
constexpr int kWraps = 5;

// Plays the loop (Ardour locates to its start and rolls) through WRAPS wraps and SETTLE
// samples after the last, stops, switches the loop off, empties the probes and plays from
// the start to STOP_AT. Each probe goes to OUTPUT_FOLDER/<track>.loop.txt and .play.txt,
// and the latency of each Quorvin plug-in and of its route, as Ardour reads them, to
// latency.txt whenever either changes, with the phase and the transport's position.
const char* const kPlayBody = R"lua(
local s = open_session()
say("SESSION LOADED")
local TRS_UI = ARDOUR.TransportRequestSource.TRS_UI
local watched, fx_probe = {}, nil
for route in s:get_routes():iter() do
  local i = 0
  while not route:nth_plugin(i):isnil() do
    local processor = route:nth_plugin(i)
    if processor:name():find("^Quorvin") then table.insert(watched, { route = route, processor = processor }) end
    if processor:name() == "Delay Probe" then fx_probe = processor:to_insert():plugin(0):to_luaproc():shmem() end
    i = i + 1
  end
end
assert(#watched == 2 and fx_probe, "not the loop session")
local latencies = assert(io.open(os.getenv("OUTPUT_FOLDER") .. "/latency.txt", "w"))
local phase = "stopped"
function on_wait()
  for _, w in ipairs(watched) do
    local now = string.format("%d\t%d", w.processor:signal_latency(), w.route:signal_latency())
    if now ~= w.last then
      w.last = now
      latencies:write(string.format("%s\t%s\t%d\t%s\n", w.route:name(), phase, s:transport_sample(), now))
    end
  end
end
wait_for_go()
phase = "loop"
s:request_play_loop(true, true)
wait(function() return s:transport_rolling() end)
local wraps, settled = tonumber(os.getenv("WRAPS")), tonumber(os.getenv("LOOP_START")) + tonumber(os.getenv("SETTLE"))
wait(function() return fx_probe:atomic_get_int(4) >= wraps and s:transport_sample() >= settled end)
-- Stopped means the transport's machine is at rest, not only that the speed is 0: a
-- locate while it still declicks is refused.
s:request_stop(false, false, TRS_UI)
wait(function() return s:transport_stopped() end)
s:request_play_loop(false, false)
wait(function() return not s:get_play_loop() and s:transport_stopped() end)
say("LOOP PLAYED")
write_probes(s, ".loop")
reset_probes(s)
phase = "stopped"
s:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, TRS_UI)
wait(function() return s:transport_sample() == 0 and s:transport_stopped() end)
phase = "play"
local stop_at = tonumber(os.getenv("STOP_AT"))
s:request_roll(TRS_UI)
wait(function() return s:transport_sample() >= stop_at end)
s:request_stop(false, false, TRS_UI)
wait(function() return s:transport_stopped() end)
write_probes(s, ".play")
latencies:close()
end_session()
)lua";

// A line of latency.txt.
struct LatencyReading {
  std::string route, phase;
  long position, plugin, total;
};

std::vector<LatencyReading> ReadLatencies(const std::string& path) {
  std::vector<LatencyReading> readings;
  std::istringstream text(testsupport::ReadFile(path));
  for (std::string line; std::getline(text, line);) {
    std::istringstream fields(line);
    LatencyReading reading{};
    if (std::getline(fields, reading.route, '\t') && std::getline(fields, reading.phase, '\t') &&
        fields >> reading.position >> reading.plugin >> reading.total)
      readings.push_back(reading);
  }
  return readings;
}

class ArdourLoop : public ardourtest::ArdourSessionTest {
 protected:
  // Every sample of every pass exact at the delay both plug-ins report; what each pass
  // played, for the record.
  void ExpectExactPasses(const DelayProbeRecord& record, const std::string& phase) {
    ASSERT_GE(record.kept, 0) << "no " << phase << " record of the effect's probe";
    EXPECT_EQ(record.lost, 0) << phase << ": runs beyond the probe's room";
    for (const ardourtest::DelayPass& pass : ardourtest::DelayPasses(record, kLatencySamples)) {
      std::printf("[ ardour   ] effect, %s pass %s\n", phase.c_str(), pass.Describe(kLatencySamples).c_str());
      EXPECT_EQ(pass.exact, pass.samples) << "effect, " << phase << " pass " << pass.Describe(kLatencySamples);
    }
  }
  // The effect's audio as the unit received it, unit block by unit block: each datagram of
  // its channel holds kFrames frames that follow the last one's exactly, one sequence
  // later. A counter that moves per call or a block sent in pieces shows here, however the
  // host's cycles fall: Ardour pre-rolls a located start by the latency, so the requests
  // made while its transport rolled are no measure here.
  void ExpectEffectBlocksFollowEachOther() {
    const auto received = Unit().Streaming().Recording().Received(unitcodec::DatagramKind::Audio);
    const unitcodec::AudioDatagram* last = nullptr;
    long blocks = 0, lastIndex = -1;
    std::vector<std::string> wrong;
    for (const auto& datagram : received) {
      if (!datagram.audio || datagram.audio->channel != kEffectRouting) continue;
      const unitcodec::AudioDatagram& block = *datagram.audio;
      const long index = block.frames > 0 ? ardourtest::SourceIndexOf(block.Sample(0, 0)) : -1;
      ++blocks;
      if (last && (block.frames != kFrames || block.head.sequence != last->head.sequence + 1 ||
                   index != (lastIndex + kFrames) % ardourtest::kIndexWrap))
        wrong.push_back("block " + std::to_string(block.head.sequence) + ": " + std::to_string(block.frames) +
                        " frames from index " + std::to_string(index) + ", after block " +
                        std::to_string(last->head.sequence) + ": " + std::to_string(last->frames) +
                        " frames from index " + std::to_string(lastIndex));
      last = &block;
      lastIndex = index;
    }
    std::printf("[ ardour   ] the effect sent %ld blocks, %zu of them not %d frames after the last\n", blocks,
                wrong.size(), kFrames);
    std::string some;
    for (std::size_t i = 0; i < wrong.size() && i < 10; ++i) some += "\n  " + wrong[i];
    EXPECT_GT(blocks, 0) << "the unit received no audio of the effect";
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of the effect's " << blocks
                               << " blocks do not follow the last one:" << some;
  }
};

TEST_F(ArdourLoop, EffectStaysExactThroughEveryWrapLatenciesStayAndNotesAfterPlayOnTime) {
  StartUnit();
  if (HasFatalFailure()) return;
  SessionPlan plan;
  plan.name = "loop";
  plan.instruments.push_back(ardourtest::NotesOf(kInstrumentRouting, kNotes));
  plan.fxRouting = kEffectRouting;
  plan.loop = {kLoopStart, kLoopEnd};
  const int end = ardourtest::EndOf(plan.instruments.front());
  plan.regionSamples = end + kFrames * 64;
  MakeSession(plan);
  if (HasFailure()) return;
  // A quarter of a second after the last note, so that its end is heard.
  const int stopAt = end + static_cast<int>(kSampleRate) / 4;
  // After the last wrap, until its output (the reported delay later) and some blocks more
  // have been heard.
  const int settle = kLatencySamples + 8 * kFrames;
  Play(kPlayBody,
       {"WRAPS=" + std::to_string(kWraps), "LOOP_START=" + std::to_string(kLoopStart),
        "SETTLE=" + std::to_string(settle), "STOP_AT=" + std::to_string(stopAt)},
       {kInstrumentRouting, kEffectRouting});
  if (HasFatalFailure()) return;

  // Ardour split its cycles where the loop wrapped, as it does for every plug-in.
  const DelayProbeRecord loop = ardourtest::ReadDelayProbe(Output("FX.loop.txt"));
  const DelayProbeRecord play = ardourtest::ReadDelayProbe(Output("FX.play.txt"));
  EXPECT_GE(loop.jumps, kWraps) << "the loop did not wrap " << kWraps << " times";
  std::map<long, int> sizes;
  for (const DelayProbeRecord::Call& call : loop.shortCalls) ++sizes[call.frames];
  std::string calls;
  for (const auto& [frames, count] : sizes) calls += " " + std::to_string(count) + " x " + std::to_string(frames);
  std::printf("[ ardour   ] %ld wraps; calls shorter than %d frames:%s\n", loop.jumps, kFrames, calls.c_str());
  EXPECT_FALSE(loop.shortCalls.empty()) << "Ardour split no cycle at a wrap";

  ExpectExactPasses(loop, "loop");
  ExpectExactPasses(play, "play");

  // What Ardour was told: each plug-in's latency, and its route's, as the script read them
  // whenever it waited (every millisecond) from the session's loading to its end.
  const auto readings = ReadLatencies(Output("latency.txt"));
  EXPECT_FALSE(readings.empty()) << "no latency read";
  std::string changed;
  for (const LatencyReading& r : readings) {
    const std::string line = r.route + ", " + r.phase + " at " + std::to_string(r.position) + ": the plug-in reports " +
                             std::to_string(r.plugin) + ", the route " + std::to_string(r.total);
    std::printf("[ ardour   ] %s\n", line.c_str());
    if (r.plugin != kLatencySamples || r.total != kLatencySamples) changed += "\n  " + line;
  }
  EXPECT_TRUE(changed.empty()) << "the latency Ardour reads is not " << kLatencySamples << " throughout:" << changed;

  // Every note of the instrument on its own sample once the loop is off.
  const auto notes = ardourtest::ReadOutputProbe(Output("Track 1.play.txt"));
  std::string offsets;
  for (const auto& [offset, count] : ardourtest::NoteOffsets(notes, plan.instruments.front(), stopAt))
    offsets += " " + std::to_string(count) + " at " + std::to_string(offset);
  std::printf("[ ardour   ] instrument changes after the loop, by samples late:%s\n", offsets.c_str());
  for (const std::string& line : ardourtest::NotesNotOnTime("Track 1", notes, plan.instruments.front(), stopAt))
    ADD_FAILURE() << line;

  ExpectOneRequestPerBlock();
  ExpectEffectBlocksFollowEachOther();
}

}  // namespace
}  // namespace ardour_loop
