// Instrument tracks in Debian's Ardour 7.3, whose process graph runs the routes of one
// cycle on several threads at once, in no fixed order. Headless (ardour7-lua, the Dummy
// backend, 48 kHz, 256 frames), each MIDI track plays notes of its own through a Quorvin
// Instrument of its own, all streaming to one simulated unit on channels of their own: the
// unit sees one request per host cycle, and each track's output carries the unit's
// rendering of that track's notes at the notes' own samples. One track is the control.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArdourHome.h"
#include "ArdourProcess.h"
#include "ArdourSessionChunk.h"
#include "PluginHarness.h"
#include "codec/Datagrams.h"
#include "sim/SimUnit.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"
#include "win/registry.h"

namespace ardour_graph {
namespace {

using ardourtest::ArdourHome;
using std::chrono::milliseconds;

constexpr int kFrames = 256;
constexpr double kSampleRate = 48000;
// The client's largest latency (the stored value is half of it, in blocks): 16 blocks, 85 ms,
// for the unit's replies to come back in on a busy machine, where Ardour does not wait.
constexpr std::uint32_t kHalfLatency = 8;
// The cores Ardour takes the machine to have (ARDOUR_CONCURRENCY), each of which runs a
// process thread: four everywhere, so that two cores run the routes of a cycle in parallel too.
constexpr int kProcessThreads = 4;
// Runs of a session before its notes are judged (see PlayAndCheck).
constexpr int kRuns = 2;
constexpr int kNotesPerTrack = 60;
// The host's time information says the transport plays (kVstTransportPlaying).
constexpr std::int32_t kTransportPlaying = 1 << 1;
// Ardour's default tempo, 120 beats a minute, and 1920 ticks a beat: an even tick count is
// a whole number of samples at 48 kHz.
constexpr int SamplesOfTicks(int ticks) { return ticks * 25 / 2; }
// Loading the session, the plug-ins finding their unit, and playing it in real time.
constexpr milliseconds kPlayLimit{120000};

// Passes its input through and keeps, while the transport rolls, each sample at which
// either side changes, stamped with the transport's position: Ardour's own timeline, the
// position of the cycle it processes.
const char* const kProbeScript = R"lua(
ardour {
  ["type"] = "dsp",
  name = "Output Probe",
  category = "Utility",
  license = "MIT",
  author = "Pelorin tests",
  description = [[Keeps where its input changes while the transport rolls]]
}

-- Shared ints: entries kept, entries lost, first sample rolled, next sample expected,
-- jumps of the position; then three slots an entry: sample, left, right.
local kHead = 8
local kEntries = 16384

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

function dsp_init (rate)
  local shm = self:shmem()
  shm:allocate(kHead + 3 * kEntries)
  shm:clear()
  shm:atomic_set_int(2, -1)
  shm:atomic_set_int(3, -1)
  last_left, last_right = 0, 0
end

function dsp_run (ins, outs, n)
  for c = 1, 2 do
    if ins[c] ~= outs[c] then ARDOUR.DSP.copy_vector(outs[c], ins[c], n) end
  end
  if not Session:transport_rolling() then return end
  local shm = self:shmem()
  local at = Session:transport_sample()
  if shm:atomic_get_int(2) < 0 then shm:atomic_set_int(2, at) end
  local expected = shm:atomic_get_int(3)
  if expected >= 0 and expected ~= at then shm:atomic_set_int(4, shm:atomic_get_int(4) + 1) end
  shm:atomic_set_int(3, at + n)
  local left, right = ins[1]:array(), ins[2]:array()
  local ints, floats = shm:to_int(kHead):array(), shm:to_float(kHead):array()
  local kept = shm:atomic_get_int(0)
  for i = 1, n do
    local l, r = left[i], right[i]
    if l ~= last_left or r ~= last_right then
      last_left, last_right = l, r
      if kept < kEntries then
        ints[3 * kept + 1] = at + i - 1
        floats[3 * kept + 2] = l
        floats[3 * kept + 3] = r
        kept = kept + 1
      else
        shm:atomic_set_int(1, shm:atomic_get_int(1) + 1)
      end
    end
  end
  shm:atomic_set_int(0, kept)
end
)lua";

// The session: TRACKS MIDI tracks "Track 1", ..., each with the instrument on ROUTING_<n>
// (its parameter value) and the probe after it, and a region of its notes.
const char* const kMakeScript = R"lua(
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend)
assert(backend:set_buffer_size(256) == 0)
local s = create_session(os.getenv("SESSION_FOLDER"), "graph", 48000)
assert(s)
local count = tonumber(os.getenv("TRACKS"))
-- A line a note: track, start and length in ticks, note number.
local notes = {}
for line in io.lines(os.getenv("NOTES_FILE")) do
  local track, start, length, note = line:match("^(%d+) (%d+) (%d+) (%d+)$")
  track = tonumber(track)
  notes[track] = notes[track] or {}
  table.insert(notes[track], { tonumber(start), tonumber(length), tonumber(note) })
end
-- Every track is made before any is bounced: a track made after a bounce now and then
-- fails (a port that already exists) and ends the program.
local tracks = {}
for t = 1, count do
  local list = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Track " .. t,
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  for track in list:iter() do table.insert(tracks, track) end
  assert(#tracks == t and tracks[t]:name() == "Track " .. t, "no track named Track " .. t)
end
for t, track in ipairs(tracks) do
  local plugin = ARDOUR.LuaAPI.new_plugin(s, "Quorvin Instrument", ARDOUR.PluginType.LXVST, "")
  assert(not plugin:isnil(), "the plug-in is not in Ardour's index")
  assert(track:add_processor_by_index(plugin, 0, nil, true) == 0)
  -- Ardour saves the parameters beside the chunk and sets them again at loading.
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, 0, tonumber(os.getenv("ROUTING_" .. t))))
  local probe = ARDOUR.LuaAPI.new_luaproc(s, "Output Probe")
  assert(not probe:isnil(), "the output probe is not among Ardour's scripts")
  assert(track:add_processor_by_index(probe, 1, nil, true) == 0)
end
-- A region from an empty bounce, its notes added through its model.
local length = tonumber(os.getenv("REGION_SAMPLES"))
for t, track in ipairs(tracks) do
  local progress = ARDOUR.InterThreadInfo()
  local region = track:bounce_range(0, length, progress, ARDOUR.LuaAPI.nil_proc(), false, "")
  assert(not region:isnil(), "the bounce made no region")
  track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
  local model = region:to_midiregion():model()
  local diff = model:new_note_diff_command("notes")
  for _, n in ipairs(notes[t] or {}) do
    diff:add(ARDOUR.LuaAPI.new_noteptr(0, Temporal.Beats(0, n[1]), Temporal.Beats(0, n[2]), n[3], 100))
  end
  model:apply_command(s, diff)
end
s:save_state("", false, false, false, false, false)
close_session()
print("SESSION SAVED")
)lua";

// Loads the session, rolls from the start once GO_FILE exists, stops at STOP_AT, and
// writes each track's probe to OUTPUT_FOLDER/<track>.txt.
const char* const kPlayScript = R"lua(
local function say(text) print(text) io.stdout:flush() end
-- Bounded, so that the program never waits for ever; the test's own nets are shorter.
local function wait(done)
  for _ = 1, 30000 do
    if done() then return end
    ARDOUR.LuaAPI.usleep(10000)
  end
  error("waited too long")
end
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend)
assert(backend:set_buffer_size(256) == 0)
local s = load_session(os.getenv("SESSION_FOLDER"), "graph")
assert(s, "the session does not load")
assert(s:get_block_size() == 256 and s:nominal_sample_rate() == 48000, "not 256 frames at 48 kHz")
say("SESSION LOADED")
wait(function()
  local go = io.open(os.getenv("GO_FILE"), "r")
  if go then go:close() end
  return go ~= nil
end)
local stop_at = tonumber(os.getenv("STOP_AT"))
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
wait(function() return s:transport_sample() >= stop_at end)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait(function() return not s:transport_rolling() end)
local kHead = 8
for route in s:get_routes():iter() do
  local i = 0
  while not route:nth_plugin(i):isnil() do
    local probe = route:nth_plugin(i):to_insert():plugin(0):to_luaproc()
    if not probe:isnil() then
      local shm = probe:shmem()
      local out = assert(io.open(os.getenv("OUTPUT_FOLDER") .. "/" .. route:name() .. ".txt", "w"))
      out:write(string.format("%d %d %d %d %d\n", shm:atomic_get_int(0), shm:atomic_get_int(1),
        shm:atomic_get_int(2), shm:atomic_get_int(3), shm:atomic_get_int(4)))
      local ints, floats = shm:to_int(kHead):array(), shm:to_float(kHead):array()
      for k = 0, shm:atomic_get_int(0) - 1 do
        out:write(string.format("%d %.9g %.9g\n", ints[3 * k + 1], floats[3 * k + 2], floats[3 * k + 3]))
      end
      out:close()
    end
    i = i + 1
  end
end
close_session()
say("PLAYED")
)lua";

struct TrackNote {
  int start, length;  // ticks
  int note;
};

// Each track its own notes (a range of pitches of its own), one at a time, 20 to 100 ms
// long with 30 to 155 ms between them, starting and ending anywhere within a block.
std::vector<TrackNote> NotesOf(int track) {
  std::vector<TrackNote> notes;
  int at = 3840 + 146 * track;
  for (int k = 0; k < kNotesPerTrack; ++k) {
    const int length = 2 * (40 + (k * 37 + track * 11) % 160);
    notes.push_back({at, length, 36 + 12 * track + (k * 7) % 12});
    at += length + 2 * (60 + (k * 53 + track * 29) % 240);
  }
  return notes;
}

// The unit's rendering of a track's notes, as the sample at which it changes and its level.
std::vector<std::pair<int, float>> RenderedChanges(const std::vector<TrackNote>& notes, int total) {
  std::vector<e2e::TimedNote> timed;
  for (const TrackNote& n : notes) {
    timed.push_back({SamplesOfTicks(n.start), 0x90, static_cast<unsigned char>(n.note)});
    timed.push_back({SamplesOfTicks(n.start + n.length), 0x80, static_cast<unsigned char>(n.note)});
  }
  const std::vector<float> levels = e2e::RenderedLevels(timed, total);
  std::vector<std::pair<int, float>> changes;
  float last = 0.0f;
  for (int i = 0; i < total; ++i) {
    if (levels[static_cast<std::size_t>(i)] == last) continue;
    last = levels[static_cast<std::size_t>(i)];
    changes.emplace_back(i, last);
  }
  return changes;
}

// What a track's probe kept.
struct ProbeRecord {
  long kept = -1, lost = 0, first = -1, next = -1, jumps = 0;
  struct Change {
    int sample;
    float left, right;
  };
  std::vector<Change> changes;
};

ProbeRecord ReadProbe(const std::string& path) {
  ProbeRecord record;
  std::istringstream text(testsupport::ReadFile(path));
  text >> record.kept >> record.lost >> record.first >> record.next >> record.jumps;
  ProbeRecord::Change change{};
  double left = 0, right = 0;
  while (text >> change.sample >> left >> right) {
    change.left = static_cast<float>(left);
    change.right = static_cast<float>(right);
    record.changes.push_back(change);
  }
  return record;
}

class ArdourGraph : public testing::Test {
 protected:
  void SetUp() override {
    if (!ArdourHome::Installed())
      GTEST_FAIL() << "Debian's ardour package is not installed (scripts/setup installs it)";
    // As for the editor in Ardour (plugin_ardour_editor_e2e_test.cpp): Ardour hangs at
    // start with the sanitizer runtime preloaded, which our sanitized modules need.
    if (!testsupport::SanitizerRuntimes().empty())
      GTEST_SKIP() << "a sanitizer build: Ardour hangs at start with the sanitizer runtime preloaded, which our "
                      "sanitized modules need; the release build runs this test";
    root_ = testsupport::WinRoot() + "/ardour";
    home_ = std::make_unique<ArdourHome>(root_);
    std::filesystem::create_directories(root_ + "/out");
  }

  void TearDown() override {
    ardour_.Stop();
    if (unit_) unit_->Stop();
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  // Each track on channel n of the unit (routing n, "Chan n+1"), n from 1.
  static int RoutingOf(int track) { return track; }

  void StartUnit() {
    unitConfig_.address = simunit::AllocateUnitAddress();
    // A request of another block size or rate is answered with an error, not audio.
    unitConfig_.streaming.expectedBlockSize = kFrames;
    unitConfig_.streaming.expectedSampleRate = kSampleRate;
    unit_ = std::make_unique<simunit::SimUnit>(unitConfig_);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
  }

  // The unit on its address anew, its recorder empty, and nothing of the last run left.
  void RestartUnit() {
    unit_->Stop();
    unit_.reset();
    std::error_code ec;
    std::filesystem::remove(root_ + "/go", ec);
    std::filesystem::remove_all(root_ + "/out", ec);
    std::filesystem::create_directories(root_ + "/out");
    unit_ = std::make_unique<simunit::SimUnit>(unitConfig_);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
  }

  static void StoreHalfLatency() {
    win::HKEY key = nullptr;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Oramel Research\\Quorvin", 0, nullptr,
                                  win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    const win::DWORD half = kHalfLatency;
    EXPECT_EQ(
        win::RegSetValueEx(key, "Latency", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&half), sizeof half),
        0);
    win::RegCloseKey(key);
  }

  // The session with `tracks` instrument tracks, each instrument's first program streaming
  // to the unit on the track's own channel; `end`: the sample after the last note's end.
  void MakeSession(int tracks, int* end) {
    // Processor usage 0: as many process threads as Ardour takes the machine's cores to be.
    ASSERT_TRUE(home_->Configure({{"processor-usage", "0"}}));
    ASSERT_TRUE(testsupport::WriteFile(home_->Home() + "/.config/ardour7/scripts/output_probe.lua", kProbeScript));
    std::string why;
    ASSERT_TRUE(home_->InstallAndScan("QuorvinInstrument.so", home_->Environment(), &why)) << why;

    std::string notes;
    *end = 0;
    for (int t = 1; t <= tracks; ++t)
      for (const TrackNote& n : NotesOf(t)) {
        notes += std::to_string(t) + " " + std::to_string(n.start) + " " + std::to_string(n.length) + " " +
                 std::to_string(n.note) + "\n";
        *end = std::max(*end, SamplesOfTicks(n.start + n.length));
      }
    ASSERT_TRUE(testsupport::WriteFile(root_ + "/notes.txt", notes));
    ASSERT_TRUE(testsupport::WriteFile(root_ + "/make.lua", kMakeScript));
    std::vector<std::string> environment = SessionEnvironment();
    environment.push_back("TRACKS=" + std::to_string(tracks));
    environment.push_back("NOTES_FILE=" + root_ + "/notes.txt");
    environment.push_back("REGION_SAMPLES=" + std::to_string(*end + kFrames * 64));
    // The instrument's routing parameter spreads its 20 destinations over 0 to 1.
    for (int t = 1; t <= tracks; ++t)
      environment.push_back("ROUTING_" + std::to_string(t) + "=" + std::to_string((RoutingOf(t) + 0.5) / 20));
    const std::string made = home_->RunUntil({ArdourHome::kLua, root_ + "/make.lua"}, environment, "SESSION SAVED");
    ASSERT_NE(made.find("SESSION SAVED"), std::string::npos) << made;

    const std::string file = root_ + "/session/graph.ardour";
    std::string xml = testsupport::ReadFile(file);
    for (int t = 1; t <= tracks; ++t) {
      const std::size_t route = RouteAt(xml, "Track " + std::to_string(t));
      ASSERT_NE(route, std::string::npos) << "no route Track " << t;
      ASSERT_TRUE(
          ardourtest::ChooseManualUnit(xml, unit_->AddressValue(), static_cast<std::uint8_t>(RoutingOf(t)), route))
          << "no program bank in Track " << t;
    }
    ASSERT_TRUE(testsupport::WriteFile(file, xml));
  }

  // Plays the session from the start to `stopAt` once every instrument streams.
  void Play(int tracks, int stopAt) {
    EXPECT_TRUE(testsupport::WriteFile(root_ + "/play.lua", kPlayScript));
    std::vector<std::string> environment = SessionEnvironment();
    environment.push_back("GO_FILE=" + root_ + "/go");
    environment.push_back("STOP_AT=" + std::to_string(stopAt));
    environment.push_back("OUTPUT_FOLDER=" + root_ + "/out");
    environment.push_back("ARDOUR_CONCURRENCY=" + std::to_string(kProcessThreads));
    const std::string log = root_ + "/play.log";
    ASSERT_TRUE(ardour_.Start({ArdourHome::kLua, root_ + "/play.lua"}, environment, log, root_));
    // Rolled only once the unit hears every instrument, so that all of them play every note.
    const bool streaming = testsupport::WaitUntil([&] { return !ardour_.Running() || EveryChannelAsked(tracks); },
                                                  kPlayLimit, milliseconds(20));
    ASSERT_TRUE(streaming && ardour_.Running())
        << "the unit did not hear every instrument before Ardour " << (streaming ? "ended" : "gave up") << ":\n"
        << testsupport::ReadFile(log);
    ASSERT_TRUE(testsupport::WriteFile(root_ + "/go", ""));
    testsupport::WaitUntil([&] { return !ardour_.Running(); }, kPlayLimit, milliseconds(50));
    const std::string output = testsupport::ReadFile(log);
    ASSERT_NE(output.find("PLAYED"), std::string::npos) << output;
  }

  // One request per host block: the unit's requests carry consecutive sequence numbers,
  // none twice. `rolled`: the host cycles the transport rolled, for the record.
  void ExpectOneRequestPerCycle(long rolled) {
    const auto requests = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
    ASSERT_FALSE(requests.empty());
    std::set<std::uint32_t> seen;
    std::vector<std::uint32_t> repeated, gaps;
    std::uint32_t previous = requests.front().request->head.sequence - 1;
    long whileRolling = 0;
    for (const auto& datagram : requests) {
      whileRolling += (datagram.request->head.time.flags & kTransportPlaying) != 0;
      const std::uint32_t sequence = datagram.request->head.sequence;
      if (!seen.insert(sequence).second) {
        repeated.push_back(sequence);
      } else if (sequence != previous + 1) {
        gaps.push_back(sequence);
      }
      previous = sequence;
    }
    std::printf(
        "%zu requests for %zu blocks (sequences %u to %u), %zu sent again; %ld requests for the %ld cycles "
        "the transport rolled\n",
        requests.size(), seen.size(), *seen.begin(), *seen.rbegin(), repeated.size(), whileRolling, rolled);
    RecordProperty("requests", static_cast<int>(requests.size()));
    RecordProperty("blocks", static_cast<int>(seen.size()));
    RecordProperty("requests_rolling", static_cast<int>(whileRolling));
    RecordProperty("cycles_rolling", static_cast<int>(rolled));
    auto some = [](const std::vector<std::uint32_t>& list) {
      std::string text;
      for (std::size_t i = 0; i < list.size() && i < 10; ++i) text += " " + std::to_string(list[i]);
      return text + (list.size() > 10 ? " ..." : "");
    };
    EXPECT_TRUE(repeated.empty()) << requests.size() << " requests for " << seen.size()
                                  << " blocks: " << repeated.size()
                                  << " requests repeat a block's sequence:" << some(repeated);
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " requests skip a sequence:" << some(gaps);
  }

  // The track's output changes where the unit's rendering of its notes does, to the sample
  // and the level, on both sides. Ardour compensates the latency the instrument reports
  // (the client's latency in blocks times 256 frames): it sends each track's MIDI that many
  // samples ahead, so that the unit's rendering comes out in the cycle whose transport
  // position is the note's own sample. The probe stamps each sample with that position, so
  // no tolerance is allowed: a wrong latency, a late note or a lost reply all show.
  // What differs from that, one line each (at most five a track).
  std::vector<std::string> NotesNotOnTime(int track, int stopAt) const {
    const std::string name = "Track " + std::to_string(track);
    const ProbeRecord probe = ReadProbe(root_ + "/out/" + name + ".txt");
    if (probe.kept < 0) return {name + ": no probe output"};
    std::vector<std::string> wrong;
    if (probe.first != 0) wrong.push_back(name + ": rolled from sample " + std::to_string(probe.first));
    if (probe.jumps != 0) wrong.push_back(name + ": the transport position jumped while rolling");
    if (probe.next < stopAt) wrong.push_back(name + ": stopped early, at " + std::to_string(probe.next));
    if (probe.lost != 0) wrong.push_back(name + ": changes beyond the probe's room");
    const auto expected = RenderedChanges(NotesOf(track), stopAt);
    int failures = 0;
    for (std::size_t i = 0; i < std::max(expected.size(), probe.changes.size()) && failures < 5; ++i) {
      const bool have = i < probe.changes.size(), want = i < expected.size();
      if (have && want && probe.changes[i].sample == expected[i].first && probe.changes[i].left == expected[i].second &&
          probe.changes[i].right == expected[i].second)
        continue;
      ++failures;
      wrong.push_back(name + ", change " + std::to_string(i) + ": the output went " +
                      (have ? "to " + std::to_string(probe.changes[i].left) + "/" +
                                  std::to_string(probe.changes[i].right) + " at sample " +
                                  std::to_string(probe.changes[i].sample)
                            : std::string("nowhere")) +
                      ", the unit rendered " +
                      (want ? std::to_string(expected[i].second) + " from sample " + std::to_string(expected[i].first)
                            : std::string("nothing more")));
    }
    return wrong;
  }

  void PlayAndCheck(int tracks) {
    StartUnit();
    if (HasFatalFailure()) return;
    StoreHalfLatency();
    int end = 0;
    MakeSession(tracks, &end);
    if (HasFailure()) return;
    // A quarter of a second after the last note, so that its end is heard.
    const int stopAt = end + static_cast<int>(kSampleRate) / 4;
    for (int run = 1;; ++run) {
      Play(tracks, stopAt);
      if (HasFatalFailure()) return;
      const ProbeRecord first = ReadProbe(root_ + "/out/Track 1.txt");
      ExpectOneRequestPerCycle((first.next - first.first) / kFrames);
      if (HasFailure()) return;
      std::vector<std::string> wrong;
      for (int t = 1; t <= tracks; ++t) {
        const auto track = NotesNotOnTime(t, stopAt);
        wrong.insert(wrong.end(), track.begin(), track.end());
      }
      if (wrong.empty()) return;
      // Neither Ardour's process threads nor the unit's run in real time: on a busy
      // machine a reply may come after its track played the block, which is then
      // silent. Such a run is played again before the plug-in is judged; a fault of
      // the plug-in's shows again.
      if (run == kRuns) {
        for (const std::string& line : wrong) ADD_FAILURE() << line;
        return;
      }
      std::cout << "[ ardour   ] run " << run << " did not play every note on time (" << wrong.front()
                << "); played again\n";
      RestartUnit();
      if (HasFatalFailure()) return;
    }
  }

 private:
  std::vector<std::string> SessionEnvironment() const {
    std::vector<std::string> environment = home_->Environment();
    environment.push_back("SESSION_FOLDER=" + root_ + "/session");
    return environment;
  }

  static std::size_t RouteAt(const std::string& xml, const std::string& name) {
    for (std::size_t at = xml.find("<Route "); at != std::string::npos; at = xml.find("<Route ", at + 1)) {
      const std::string tag = xml.substr(at, xml.find('>', at) - at);
      if (tag.find(" name=\"" + name + "\"") != std::string::npos) return at;
    }
    return std::string::npos;
  }

  // The unit's latest request asks for the channel of every track.
  bool EveryChannelAsked(int tracks) const {
    const auto requests = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
    if (requests.empty()) return false;
    for (int t = 1; t <= tracks; ++t)
      if (!requests.back().request->HasChannel(static_cast<unsigned>(RoutingOf(t)))) return false;
    return true;
  }

  std::string root_;
  std::unique_ptr<ArdourHome> home_;
  simunit::UnitConfig unitConfig_;
  std::unique_ptr<simunit::SimUnit> unit_;
  ardourtest::ArdourProcess ardour_;
};

TEST_F(ArdourGraph, FourTracksOnOneUnitSendOneRequestPerCycleAndPlayEveryNoteOnTime) { PlayAndCheck(4); }

// The control: one instance has no other to race with.
TEST_F(ArdourGraph, OneTrackSendsOneRequestPerCycleAndPlaysEveryNoteOnTime) { PlayAndCheck(1); }

}  // namespace
}  // namespace ardour_graph
