// An export of a session in Debian's Ardour 7.3, headless (ardour7-lua, the Dummy backend,
// 48 kHz, one row at 96 kHz), through both streaming plug-ins: an audio track plays a region through Quorvin FX,
// a MIDI track plays notes through Quorvin Instrument, both streaming to one simulated unit
// that answers each request a set wall time after it came, as a unit that processes a block
// first does. Ardour exports by freewheeling its engine (Session:simple_export()), faster than
// real time, answering process level 0 with its clock in every call; nothing paces it on the
// unit here, so the plug-ins must wait for the replies they play. The master bus takes each
// track on a pair of channels of its own (four inputs, its panner bypassed), so the exported
// file holds the two plug-ins' outputs apart. Ardour compensates the latency the plug-ins
// report: every exported sample, from the first to the last, must be the unit's answer on
// its source's own sample, the region negated and the notes' levels.
//
// The plug-ins owe that only while Ardour stays ahead of real time, for they wait for a
// reply only there. A machine busy enough holds the export back to real time or behind it;
// such an export, unless exact all the same, proves nothing and is made again, the unit's
// times saying why.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "ArdourDelayProbe.h"
#include "ArdourHome.h"
#include "ArdourNotes.h"
#include "ArdourOutputProbe.h"
#include "ArdourProcess.h"
#include "ArdourSessionChunk.h"
#include "ArdourSessionFile.h"
#include "ArdourSessionScripts.h"
#include "PluginHarness.h"
#include "QuorvinLatencySetting.h"
#include "UnitAnswerTimes.h"
#include "codec/Datagrams.h"
#include "sim/SimUnit.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace ardour_export {
namespace {

using ardourtest::ArdourHome;
using ardourtest::TrackNote;
using std::chrono::milliseconds;

constexpr int kSampleRate = 48000;
constexpr int kEffectRouting = 2;
constexpr int kInstrumentRouting = 1;
constexpr int kNotes = 16;
// In ticks: samples 0 to 46250 at 48 kHz, at a pitch of its own, before NotesOf's first note (at tick 3986).
constexpr TrackNote kOpeningNote{0, 3700, 40};
// The exported file: the effect's left and right, then the instrument's.
constexpr int kExportChannels = 4;
// Attempts at an export. Ardour's headless session program
// corrupts its heap in an export, also without our plug-ins, and then crashes in the export
// or as it closes the session: one run in seven on a quiet machine, up to one in two on a
// busy one. A run it did not end cleanly is run again, its file never judged.
constexpr int kExportAttempts = 10;
// Loading the session, the plug-ins finding their unit, and an export that runs no slower
// than real time by far: a safety net for a busy machine.
constexpr milliseconds kExportLimit{150000};
// The unit's last answer after an export: a safety net.
constexpr milliseconds kAnswerLimit{10000};
// Exports made before the test gives up on a machine that holds up every one; each takes
// seconds.
constexpr int kHeldUpExports = 4;

// An export preset of the test's own: a WAV file of 32-bit floats at the session's rate,
// neither dithered, normalised nor trimmed, so that every sample is what the master bus had.
constexpr const char* kPresetId = "3f0d8e8a-1b7c-4c2e-9d55-7a2b6f1e9c04";

std::string ExportFormatXml() {
  return R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Exact Float" id="6b1c2a52-8f0e-4d35-9a1c-0c5e3b7f4a11" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
)xml";
}

std::string ExportPresetXml() {
  return std::string(R"xml(<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id=")xml") +
         kPresetId + R"xml(" name="Exact Float">
  <ExportFormat id="6b1c2a52-8f0e-4d35-9a1c-0c5e3b7f4a11"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
)xml";
}

// Makes the session SESSION_NAME in SESSION_FOLDER (the Dummy backend at FRAMES, RATE): an
// audio track "FX" whose region (LENGTH samples from 0, without fades) holds what the Index
// Source wrote, bounced, played through Quorvin FX on FX_ROUTING; a MIDI track "Instrument"
// with Quorvin Instrument on INSTRUMENT_ROUTING and a region of the notes of NOTES_FILE (a
// line a note, "start length note" in ticks). The master bus has four channels, the effect's
// on the first two, the instrument's on the last two; no route has a panner. Prints the region's
// files ("INPUT <channel> <path>") and SESSION SAVED at its end.
const char* const kMakeScript = R"lua(
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend)
assert(backend:set_buffer_size(tonumber(os.getenv("FRAMES"))) == 0)
local s = create_session(os.getenv("SESSION_FOLDER"), os.getenv("SESSION_NAME"), tonumber(os.getenv("RATE")))
assert(s)
local length = tonumber(os.getenv("LENGTH"))
-- Both tracks are made before either is bounced: a track made after a bounce now and then
-- fails (a port that already exists) and ends the program.
local fx, instrument
for track in s:new_audio_track(2, 2, nil, 1, "FX", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
    true, false):iter() do fx = track end
assert(fx and fx:name() == "FX", "no track named FX")
for track in s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Instrument",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):iter() do instrument = track end
assert(instrument and instrument:name() == "Instrument", "no track named Instrument")
local function add(route, processor, at, what)
  assert(not processor:isnil(), what .. " is not among Ardour's plug-ins and scripts")
  assert(route:add_processor_by_index(processor, at, nil, true) == 0, what .. " cannot be added")
  return processor
end

-- The effect's input: the Index Source's samples, bounced into a region, played without the
-- short fades Ardour gives a region at both ends.
local source = add(fx, ARDOUR.LuaAPI.new_luaproc(s, "Index Source"), 0, "Index Source")
local bounced = fx:bounce_range(0, length, ARDOUR.InterThreadInfo(), source, true, "input")
assert(not bounced:isnil(), "the bounce made no region")
fx:playlist():add_region(bounced, Temporal.timepos_t(0), 1, false)
assert(fx:remove_processor(source, nil, true) == 0, "the Index Source cannot be removed")
local regions = 0
for region in fx:playlist():region_list():iter() do
  local audio = region:to_audioregion()
  audio:set_fade_in_active(false)
  audio:set_fade_out_active(false)
  assert(region:position():samples() == 0 and region:length():samples() == length, "the region is not 0 to LENGTH")
  for c = 0, 1 do print(string.format("INPUT %d %s", c, region:source(c):to_filesource():path())) end
  regions = regions + 1
end
assert(regions == 1, "not one region on FX")
local effect = add(fx, ARDOUR.LuaAPI.new_plugin(s, "Quorvin FX", ARDOUR.PluginType.LXVST, ""), 0, "Quorvin FX")
-- Ardour saves the parameters beside the chunk and sets them again at loading.
assert(ARDOUR.LuaAPI.set_processor_param(effect, 0, tonumber(os.getenv("FX_ROUTING"))))

local synth = add(instrument, ARDOUR.LuaAPI.new_plugin(s, "Quorvin Instrument", ARDOUR.PluginType.LXVST, ""), 0,
  "Quorvin Instrument")
assert(ARDOUR.LuaAPI.set_processor_param(synth, 0, tonumber(os.getenv("INSTRUMENT_ROUTING"))))
-- A region from an empty bounce, its notes added through its model.
local region = instrument:bounce_range(0, length, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "")
assert(not region:isnil(), "the bounce made no MIDI region")
instrument:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
local model = region:to_midiregion():model()
local diff = model:new_note_diff_command("notes")
for line in io.lines(os.getenv("NOTES_FILE")) do
  local start, duration, note = line:match("^(%d+) (%d+) (%d+)$")
  diff:add(ARDOUR.LuaAPI.new_noteptr(0, Temporal.Beats(0, tonumber(start)), Temporal.Beats(0, tonumber(duration)),
    tonumber(note), 100))
end
model:apply_command(s, diff)

-- Each track on channels of its own: the master's outputs follow its inputs. Without a
-- panner a route passes each channel to its own output (the instrument track's would raise
-- its level by 3 dB; the master's would mix four channels).
local master = s:master_out()
for _ = 1, 2 do assert(master:input():add_port("", nil, ARDOUR.DataType("audio")) == 0, "no master input added") end
assert(master:n_inputs():n_audio() == 4 and master:n_outputs():n_audio() == 4, "the master bus has not 4 channels")
master:panner_shell():set_bypassed(true)
for at, track in ipairs({ fx, instrument }) do
  track:panner_shell():set_bypassed(true)
  track:output():disconnect_all(nil)
  for c = 0, 1 do
    assert(track:output():audio(c):connect(master:input():audio(2 * (at - 1) + c):name()) == 0,
      track:name() .. " cannot be connected to the master bus")
  end
end
s:save_state("", false, false, false, false, false)
close_session()
print("SESSION SAVED")
)lua";

// Loads the session (the Dummy backend at FRAMES), waits for GO_FILE, then exports 0 to
// LENGTH with the test's preset to OUTPUT_FOLDER/export.wav and says how long the export
// took.
const char* const kExportBody = R"lua(
local frames = tonumber(os.getenv("FRAMES"))
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend)
assert(backend:set_buffer_size(frames) == 0)
local s = load_session(os.getenv("SESSION_FOLDER"), os.getenv("SESSION_NAME"))
assert(s, "the session does not load")
local rate = tonumber(os.getenv("RATE"))
assert(s:get_block_size() == frames and s:nominal_sample_rate() == rate, "not " .. frames .. " frames at " .. rate .. " Hz")
for route in s:get_routes():iter() do
  assert(route:panner_shell():bypassed(), route:name() .. " has a panner")
end
assert(s:master_out():n_outputs():n_audio() == 4, "the master bus has not 4 channels")
say("SESSION LOADED")
wait_for_go()
local export = s:simple_export()
export:set_name("export")
export:set_folder(os.getenv("OUTPUT_FOLDER"))
export:set_range(0, tonumber(os.getenv("LENGTH")))
assert(export:set_preset(os.getenv("EXPORT_PRESET")), "no export preset " .. os.getenv("EXPORT_PRESET"))
local start = ARDOUR.LuaAPI.monotonic_time()
local exported = export:run_export()
say(string.format("EXPORTED %s in %d us", tostring(exported), ARDOUR.LuaAPI.monotonic_time() - start))
close_session()
say("ENDED")
)lua";

struct ExportRow {
  std::string name;
  int frames;                 // Ardour's buffer size, the unit block
  std::uint32_t halfLatency;  // the latency the plug-ins start with: half its unit blocks
  // The unit answers each request this many host periods, and this share of the latency's
  // duration, after it came.
  double afterPeriods;
  double afterLatency;
  int rate = kSampleRate;  // the session's

  long LatencySamples() const { return 2L * halfLatency * frames; }
  std::chrono::microseconds AnswerAfter() const {
    const double samples = afterPeriods * frames + afterLatency * static_cast<double>(LatencySamples());
    return std::chrono::microseconds(std::llround(samples * 1e6 / rate));
  }
};

void PrintTo(const ExportRow& row, std::ostream* out) {
  *out << row.name << ": " << row.frames << " frames, latency " << row.LatencySamples() << " samples, the unit answers "
       << row.AnswerAfter().count() << " us after a request";
}

// A stretch of samples, [start, start + length).
struct Stretch {
  long start, length;
};

// The exported samples of one track against what the unit answered for them.
struct Comparison {
  long samples = 0, exact = 0;
  std::vector<Stretch> silent;  // both sides 0 where the unit answered something else
  std::vector<Stretch> wrong;   // anything else

  static std::string List(const std::vector<Stretch>& stretches) {
    long total = 0;
    for (const Stretch& s : stretches) total += s.length;
    std::string text = std::to_string(total) + " in " + std::to_string(stretches.size()) + " stretches";
    for (std::size_t i = 0; i < stretches.size() && i < 12; ++i)
      text += (i ? ", " : ": ") + std::to_string(stretches[i].start) + "+" + std::to_string(stretches[i].length);
    return text + (stretches.size() > 12 ? ", ..." : "");
  }
  // "288000 samples, 280000 exact; silent: 8000 in 3 stretches: 0+4096, ...; wrong: 0 in 0 stretches"
  std::string Describe() const {
    return std::to_string(samples) + " samples, " + std::to_string(exact) + " exact; silent: " + List(silent) +
           "; wrong: " + List(wrong);
  }
};

Comparison Compare(const std::vector<float>& left, const std::vector<float>& right, const std::vector<float>& wantLeft,
                   const std::vector<float>& wantRight) {
  Comparison c;
  c.samples = static_cast<long>(wantLeft.size());
  std::vector<Stretch>* open = nullptr;
  for (std::size_t i = 0; i < wantLeft.size(); ++i) {
    const bool have = i < left.size() && i < right.size();
    std::vector<Stretch>* kind = nullptr;
    if (have && left[i] == wantLeft[i] && right[i] == wantRight[i]) {
      ++c.exact;
    } else {
      kind = have && left[i] == 0.0f && right[i] == 0.0f ? &c.silent : &c.wrong;
    }
    if (kind && kind == open && kind->back().start + kind->back().length == static_cast<long>(i)) {
      ++kind->back().length;
    } else if (kind) {
      kind->push_back({static_cast<long>(i), 1});
    }
    open = kind;
  }
  return c;
}

// Both tracks of an export, compared.
struct Judged {
  Comparison effect, instrument;
  bool Exact() const { return effect.exact == effect.samples && instrument.exact == instrument.samples; }
};

// A WAV file of floats, channel by channel; empty with the reason when it is not one of
// `channels` channels at `rate`.
std::vector<std::vector<float>> ReadFloatWave(const std::string& path, int channels, int rate, std::string* why) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    *why = "cannot read " + path + ": " + sf_strerror(nullptr);
    return {};
  }
  if (info.channels != channels || info.samplerate != rate || (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT) {
    *why = path + ": " + std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) +
           " Hz, format " + std::to_string(info.format) + ", not " + std::to_string(channels) +
           " channels of floats at " + std::to_string(rate) + " Hz";
    sf_close(file);
    return {};
  }
  std::vector<float> frames(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(channels));
  const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  if (read != info.frames) {
    *why = path + ": read " + std::to_string(read) + " of " + std::to_string(info.frames) + " frames";
    return {};
  }
  std::vector<std::vector<float>> out(static_cast<std::size_t>(channels));
  for (int c = 0; c < channels; ++c) {
    out[static_cast<std::size_t>(c)].resize(static_cast<std::size_t>(info.frames));
    for (sf_count_t i = 0; i < info.frames; ++i)
      out[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
          frames[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
  }
  return out;
}

// The last `count` lines of `text`.
std::string LastLines(const std::string& text, int count) {
  std::size_t at = text.size();
  for (int line = 0; line <= count && at != std::string::npos && at > 0; ++line) at = text.rfind('\n', at - 1);
  return at == std::string::npos ? text : text.substr(at + 1);
}

class ArdourExport : public testing::TestWithParam<ExportRow> {
 protected:
  void SetUp() override {
    if (!ArdourHome::Installed())
      GTEST_FAIL() << "Debian's ardour package is not installed (scripts/setup installs it)";
    testsupport::CheckSafetyNet(kExportLimit);
    root_ = testsupport::WinRoot() + "/ardour";
    home_ = std::make_unique<ArdourHome>(root_);
    std::filesystem::create_directories(root_ + "/out");
  }

  void TearDown() override {
    ardour_.Stop();
    if (unit_) unit_->Stop();
    unit_.reset();
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  void StartUnit(const ExportRow& row) {
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    // A request of another block size or rate is answered with an error, not audio.
    config.streaming.expectedBlockSize = static_cast<std::uint16_t>(row.frames);
    config.streaming.expectedSampleRate = row.rate;
    rate_ = row.rate;
    config.streaming.answerAfter = row.AnswerAfter();
    config.streaming.answered = [answers = answers_](const unitcodec::AudioRequestDatagram& request) {
      answers->Note(request.head.sequence);
    };
    unit_ = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
  }

  // The session, each plug-in's first program streaming to the unit on its channel; the
  // effect's input as its region's files hold it.
  void MakeSession(const ExportRow& row, const std::vector<TrackNote>& notes, long length) {
    ASSERT_TRUE(realhosts::StoreQuorvinHalfLatency(row.halfLatency));
    ASSERT_TRUE(home_->Configure({{"processor-usage", "0"}}));
    const std::string config = home_->Home() + "/.config/ardour7/";
    ASSERT_TRUE(testsupport::WriteFile(config + "scripts/index_source.lua", ardourtest::IndexSourceScript()));
    ASSERT_TRUE(testsupport::WriteFile(config + "export/exact_float.format", ExportFormatXml()));
    ASSERT_TRUE(testsupport::WriteFile(config + "export/exact_float.preset", ExportPresetXml()));
    std::string why;
    ASSERT_TRUE(home_->InstallAndScan("QuorvinFX.so", home_->Environment(), &why)) << why;
    ASSERT_TRUE(home_->InstallAndScan("QuorvinInstrument.so", home_->Environment(), &why)) << why;

    std::string lines;
    for (const TrackNote& n : notes)
      lines += std::to_string(n.start) + " " + std::to_string(n.length) + " " + std::to_string(n.note) + "\n";
    ASSERT_TRUE(testsupport::WriteFile(root_ + "/notes.txt", lines));
    ASSERT_TRUE(testsupport::WriteFile(root_ + "/make.lua", kMakeScript));
    std::vector<std::string> environment = SessionEnvironment(row, length);
    environment.push_back("NOTES_FILE=" + root_ + "/notes.txt");
    // The instrument's routing parameter spreads its 20 destinations over 0 to 1, the
    // effect's its 19.
    environment.push_back("INSTRUMENT_ROUTING=" + std::to_string((kInstrumentRouting + 0.5) / 20));
    environment.push_back("FX_ROUTING=" + std::to_string((kEffectRouting + 0.5) / 19));
    const std::string made = home_->MakeSession(root_ + "/make.lua", environment, root_ + "/session");
    ASSERT_NE(made.find("SESSION SAVED"), std::string::npos) << made;

    std::string files[2];
    std::istringstream text(made);
    for (std::string line; std::getline(text, line);) {
      int channel = -1;
      char path[4096] = {};
      if (std::sscanf(line.c_str(), "INPUT %d %4095[^\n]", &channel, path) == 2 && (channel == 0 || channel == 1))
        files[channel] = path;
    }
    for (int c = 0; c < 2; ++c) {
      ASSERT_FALSE(files[c].empty()) << "the session script named no file of the region's channel " << c << ":\n"
                                     << made;
      const auto channels = ReadFloatWave(files[c], 1, rate_, &why);
      ASSERT_EQ(channels.size(), 1u) << why;
      input_[c] = channels.front();
      ASSERT_EQ(static_cast<long>(input_[c].size()), length) << files[c];
    }

    const std::string file = root_ + "/session/" + kSessionName + ".ardour";
    std::string xml = testsupport::ReadFile(file);
    for (const auto& [route, routing] : {std::pair<const char*, int>{"FX", kEffectRouting},
                                         std::pair<const char*, int>{"Instrument", kInstrumentRouting}}) {
      const std::size_t at = ardourtest::RouteAt(xml, route);
      ASSERT_NE(at, std::string::npos) << "no route " << route;
      ASSERT_TRUE(ardourtest::ChooseManualUnit(xml, unit_->AddressValue(), static_cast<std::uint8_t>(routing), at))
          << "no program bank in " << route;
    }
    ASSERT_TRUE(testsupport::WriteFile(file, xml));
  }

  // Exports the session once both plug-ins stream to the unit, as often as Ardour crashes
  // (up to kExportAttempts); the export's wall time in microseconds.
  long Export(const ExportRow& row, long length) {
    const std::string script = root_ + "/export.lua";
    EXPECT_TRUE(testsupport::WriteFile(script, ardourtest::PlayingScript(kExportBody)));
    std::vector<std::string> environment = SessionEnvironment(row, length);
    environment.push_back("GO_FILE=" + root_ + "/go");
    environment.push_back("OUTPUT_FOLDER=" + root_ + "/out");
    environment.push_back("EXPORT_PRESET=" + std::string(kPresetId));
    for (int attempt = 1; attempt <= kExportAttempts; ++attempt) {
      std::error_code ec;
      std::filesystem::remove(root_ + "/go", ec);
      std::filesystem::remove(ExportFile(), ec);
      const std::string log = root_ + "/export-" + std::to_string(attempt) + ".log";
      const std::uint64_t heardFrom = RequestsSoFar();
      // Until the export begins, Ardour plays in real time.
      e2e::UnitAnswerTimes::Clock::time_point began{};
      if (!ardour_.Start({ArdourHome::kLua, script}, environment, log, root_)) {
        ADD_FAILURE() << "cannot start " << ArdourHome::kLua;
        return -1;
      }
      // Exported only once the unit hears both plug-ins, so that both play from the start.
      const bool streaming = testsupport::WaitUntil([&] { return !ardour_.Running() || BothChannelsAsked(heardFrom); },
                                                    kExportLimit, milliseconds(20));
      if (streaming && ardour_.Running()) {
        began = e2e::UnitAnswerTimes::Clock::now();
        EXPECT_TRUE(testsupport::WriteFile(root_ + "/go", ""));
        testsupport::WaitUntil([&] { return !ardour_.Running(); }, kExportLimit, milliseconds(50));
      }
      const std::string output = testsupport::ReadFile(log);
      if (ardour_.Running()) {
        ADD_FAILURE() << (streaming ? "the export did not end" : "the unit did not hear both plug-ins") << " within "
                      << kExportLimit.count() << " ms:\n"
                      << output;
        return -1;
      }
      const int status = ardour_.WaitStatus();
      if (WIFSIGNALED(status)) {
        // Ardour's own crash: its file is not judged.
        std::printf(
            "[ ardour   ] Ardour ended by signal %d in export attempt %d; running it again. Its last lines:\n%s\n",
            WTERMSIG(status), attempt, LastLines(output, 8).c_str());
        continue;
      }
      const std::size_t exported = output.find("EXPORTED true in ");
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || exported == std::string::npos ||
          output.find("ENDED") == std::string::npos) {
        ADD_FAILURE() << "the export did not end cleanly (status " << status << "):\n" << output;
        return -1;
      }
      const long micros = std::atol(output.c_str() + exported + 17);
      disturbance_ = Disturbance(row, length, heardFrom, began);
      std::printf("[ ardour   ] export attempt %d: %.3f s of audio exported in %.3f s%s%s\n", attempt,
                  static_cast<double>(length) / rate_, static_cast<double>(micros) / 1e6,
                  disturbance_.empty() ? "" : "; held up: ", disturbance_.c_str());
      RecordProperty("askedattempts", attempt);
      return micros;
    }
    ADD_FAILURE() << "Ardour crashed in each of " << kExportAttempts << " export attempts";
    return -1;
  }

  // Reads the last export and compares each track's samples with the unit's answers.
  void Judge(const std::vector<TrackNote>& notes, long length, Judged* judged) const {
    *judged = Judged{};
    std::string why;
    const auto exported = ReadFloatWave(ExportFile(), kExportChannels, rate_, &why);
    ASSERT_EQ(exported.size(), static_cast<std::size_t>(kExportChannels)) << why;
    EXPECT_EQ(static_cast<long>(exported.front().size()), length) << "samples exported";

    // The effect: the unit negates what it receives.
    std::vector<float> wantLeft(Input(0).size()), wantRight(Input(1).size());
    for (std::size_t i = 0; i < wantLeft.size(); ++i) {
      wantLeft[i] = -Input(0)[i];
      wantRight[i] = -Input(1)[i];
    }
    // Where the effect's samples landed: each exported sample that is the negation of an input
    // sample, by how far after that sample's own position it lies.
    std::unordered_map<long, long> positionOfIndex;
    for (std::size_t i = 0; i < Input(0).size(); ++i) {
      const long index = ardourtest::SourceIndexOf(Input(0)[i]);
      if (index >= 0) positionOfIndex[index] = static_cast<long>(i);
    }
    std::map<long, long> landed;
    for (std::size_t i = 0; i < exported[0].size(); ++i) {
      const auto at = positionOfIndex.find(ardourtest::SourceIndexOf(-exported[0][i]));
      if (at != positionOfIndex.end()) ++landed[static_cast<long>(i) - at->second];
    }
    std::string landing;
    for (const auto& [offset, samples] : landed)
      landing += " " + std::to_string(samples) + " at " + std::to_string(offset);
    std::printf("[ ardour   ] the effect's samples landed, by samples after their own:%s\n", landing.c_str());
    judged->effect = Compare(exported[0], exported[1], wantLeft, wantRight);
    std::printf("[ ardour   ] effect: %s\n", judged->effect.Describe().c_str());

    // The instrument: the unit's rendering of the notes, on both sides.
    std::vector<e2e::TimedNote> timed;
    for (const TrackNote& n : notes) {
      timed.push_back({ardourtest::SamplesOfTicks(n.start, rate_), 0x90, static_cast<unsigned char>(n.note)});
      timed.push_back(
          {ardourtest::SamplesOfTicks(n.start + n.length, rate_), 0x80, static_cast<unsigned char>(n.note)});
    }
    const std::vector<float> rendered = e2e::RenderedLevels(timed, static_cast<int>(length));
    ardourtest::OutputProbeRecord changes;
    changes.first = 0;
    changes.next = static_cast<long>(exported[2].size());
    float lastLeft = 0.0f, lastRight = 0.0f;
    for (std::size_t i = 0; i < exported[2].size(); ++i) {
      if (exported[2][i] == lastLeft && exported[3][i] == lastRight) continue;
      lastLeft = exported[2][i];
      lastRight = exported[3][i];
      changes.changes.push_back({static_cast<int>(i), lastLeft, lastRight});
    }
    changes.kept = static_cast<long>(changes.changes.size());
    std::string offsets;
    for (const auto& [offset, count] : ardourtest::NoteOffsets(changes, notes, static_cast<int>(length), rate_))
      offsets += " " + std::to_string(count) + " at " + std::to_string(offset);
    std::printf("[ ardour   ] the instrument's changes landed, by samples after the notes':%s\n", offsets.c_str());
    judged->instrument = Compare(exported[2], exported[3], rendered, rendered);
    std::printf("[ ardour   ] instrument: %s\n", judged->instrument.Describe().c_str());
  }

  // Why the last export proves nothing about the plug-ins, or "" when Ardour stayed ahead
  // of real time: the plug-ins wait for a reply only while the host is ahead, so a busy
  // machine that holds Ardour's export back to real time or behind it loses replies.
  const std::string& HeldUp() const { return disturbance_; }

  std::string ExportFile() const { return root_ + "/out/export.wav"; }
  const std::vector<float>& Input(int channel) const { return input_[channel]; }

 private:
  static constexpr const char* kSessionName = "streams";

  std::vector<std::string> SessionEnvironment(const ExportRow& row, long length) const {
    std::vector<std::string> environment = home_->Environment();
    environment.push_back("SESSION_FOLDER=" + root_ + "/session");
    environment.push_back("SESSION_NAME=" + std::string(kSessionName));
    environment.push_back("FRAMES=" + std::to_string(row.frames));
    environment.push_back("RATE=" + std::to_string(row.rate));
    environment.push_back("LENGTH=" + std::to_string(length));
    return environment;
  }

  // Ardour plays in real time until the export begins; from there the plug-ins count the
  // audio of every call, the pre-roll's too (a pause before the roll is a stall Ardour owes).
  // An answer to a request of the roll later than real-time play from the export's first
  // request would have played it, or none, or Ardour spending real time on its calls in the
  // roll (HostOwnTimes), says the machine held Ardour or the unit back.
  // The roll is the longest run of requests a block apart on the timeline (the pre-roll
  // before it and the idling after it have the transport standing).
  std::string Disturbance(const ExportRow& row, long length, std::uint64_t heardFrom,
                          e2e::UnitAnswerTimes::Clock::time_point began) const {
    const auto all = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
    std::size_t start = all.size(), longest = 0;
    for (std::size_t at = 0, run = 0; at < all.size(); ++at) {
      if (all[at].index < heardFrom) continue;
      const bool follows = run > 0 && all[at].request->head.sequence == all[at - 1].request->head.sequence + 1 &&
                           all[at].request->head.time.samplePos ==
                               all[at - 1].request->head.time.samplePos + static_cast<double>(row.frames);
      run = follows ? run + 1 : 1;
      if (run > longest) {
        longest = run;
        start = at + 1 - run;
      }
    }
    if (longest == 0) return "no roll of requests";
    std::size_t first = start;
    while (first > 0 && all[first - 1].index >= heardFrom && all[first - 1].arrived >= began) --first;
    const std::vector<simunit::ReceivedDatagram> asked(all.begin() + static_cast<std::ptrdiff_t>(first),
                                                       all.begin() + static_cast<std::ptrdiff_t>(start + longest));
    // The unit answers in the order the requests came: after the last, every answer is in.
    answers_->Await(asked.back().request->head.sequence, kAnswerLimit);
    // Blocks of the roll past its audio's end, and the idling after it, play nothing judged.
    const auto rollFrom = static_cast<std::uint32_t>(start - first);
    const auto rollBlocks = static_cast<std::uint32_t>((length + row.frames - 1) / row.frames);
    const std::uint32_t played = rollFrom + std::min(rollBlocks, static_cast<std::uint32_t>(longest));
    const std::chrono::duration<double, std::micro> period(row.frames * 1e6 / row.rate);
    const auto latencyBlocks = static_cast<std::uint32_t>(row.LatencySamples() / row.frames);
    const auto answered = answers_->Sent();
    const e2e::LateAnswers late = e2e::AnswersBehindRealTime(asked, answered, latencyBlocks, period, played, rollFrom);
    const long realTimeRuns =
        e2e::RunsOfRealTimeCalls(e2e::HostOwnTimes(asked, answered, latencyBlocks), period, rollFrom);
    std::string why;
    const auto add = [&why](long count, const std::string& what) {
      if (count > 0) why += (why.empty() ? "" : "; ") + std::to_string(count) + " " + what;
    };
    add(late.count, "answers later than real-time play would have played them (the worst by " +
                        std::to_string(late.worst.count()) + " us)");
    add(late.missing, "requests unanswered");
    add(realTimeRuns, "runs of four calls that each took most of their audio's time");
    return why;
  }

  std::uint64_t RequestsSoFar() const {
    const auto received = unit_->Streaming().Recording().Received();
    return received.empty() ? 0 : received.back().index + 1;
  }

  // The unit's latest request, received since `from`, asks for both plug-ins' channels.
  bool BothChannelsAsked(std::uint64_t from) const {
    const auto requests = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
    return !requests.empty() && requests.back().index >= from && requests.back().request->HasChannel(kEffectRouting) &&
           requests.back().request->HasChannel(kInstrumentRouting);
  }

  std::string root_;
  std::unique_ptr<ArdourHome> home_;
  const std::shared_ptr<e2e::UnitAnswerTimes> answers_ = std::make_shared<e2e::UnitAnswerTimes>();
  std::string disturbance_;
  int rate_ = kSampleRate;  // the session's
  std::unique_ptr<simunit::SimUnit> unit_;
  ardourtest::ArdourProcess ardour_;
  std::vector<float> input_[2];
};

TEST_P(ArdourExport, EveryExportedSampleIsTheUnitsAnswerFromTheFirstToTheLast) {
  const ExportRow& row = GetParam();
  StartUnit(row);
  if (HasFatalFailure()) return;
  // A note from the first sample to just before the others, so that the instrument sounds
  // while an export starts too.
  std::vector<TrackNote> notes{kOpeningNote};
  for (const TrackNote& n : ardourtest::NotesOf(kInstrumentRouting, kNotes)) notes.push_back(n);
  // A quarter of a second after the last note, so that its end is heard.
  const long length = ardourtest::EndOf(notes, row.rate) + row.rate / 4;
  MakeSession(row, notes, length);
  if (HasFailure()) return;
  RecordProperty("audio_ms", static_cast<int>(length * 1000 / row.rate));
  Judged judged;
  for (int held = 1;; ++held) {
    const long micros = Export(row, length);
    if (micros < 0) return;
    RecordProperty("askedms", static_cast<int>(micros / 1000));
    ASSERT_NO_FATAL_FAILURE(Judge(notes, length, &judged));
    // An exact export proves the plug-ins right however the machine held it up; only an
    // inexact one needs Ardour to have stayed ahead of real time.
    if (HeldUp().empty() || judged.Exact()) break;
    // Held up, the plug-ins may miss replies, and play silence for them; never anything else.
    EXPECT_TRUE(judged.effect.wrong.empty()) << "effect: " << judged.effect.Describe();
    EXPECT_TRUE(judged.instrument.wrong.empty()) << "instrument: " << judged.instrument.Describe();
    if (held == kHeldUpExports) GTEST_SKIP() << "the machine held up each of " << kHeldUpExports << " exports";
  }
  EXPECT_EQ(judged.effect.exact, judged.effect.samples) << "effect: " << judged.effect.Describe();
  EXPECT_EQ(judged.instrument.exact, judged.instrument.samples) << "instrument: " << judged.instrument.Describe();
}

INSTANTIATE_TEST_SUITE_P(Rows, ArdourExport,
                         testing::Values(
                             // The unit answers at once, long before the plug-ins play a reply: where the samples
                             // land shows the rule the other rows are judged by.
                             ExportRow{"UnitAnswersAtOnceAtALargeLatency", 1024, 8, 0.0, 0.0},
                             // A unit that processes a block for one host period before it answers.
                             ExportRow{"UnitAnswersAfterOnePeriod", 1024, 4, 1.0, 0.0},
                             // A unit four periods late at small blocks, well within the latency.
                             ExportRow{"UnitAnswersFourPeriodsLate", 256, 8, 4.0, 0.0},
                             // The same at 96 kHz and 1024 frames.
                             ExportRow{"UnitAnswersFourPeriodsLateAt96kHz", 1024, 8, 4.0, 0.0, 96000}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ardour_export
