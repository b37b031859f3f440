// pelorin-rtas-host as a person runs it on wrappers Tolvane wrote, of test plug-ins and of a
// Debian plug-in: its output file equals the wrapped plug-in's own processReplacing on the
// same input, it lists types and controls, a settings chunk it saved restores in the next
// run, an instrument plays the notes it is given, and bad arguments end in a reason and a
// non-zero status, never a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ConfigTestSupport.h"
#include "ProgramProcess.h"
#include "ControlValues.h"
#include "WavFile.h"
#include "support/DirectPlugIn.h"
#include "support/RenderedAudio.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kProgramRate = 48000;

struct Note {
  std::size_t frame;
  std::array<unsigned char, 3> bytes;
};

// The value a control position reaches the plug-in as.
float ParameterAtPosition(double position) {
  return static_cast<float>(ControlValueToDouble(ControlValueFromDouble(position, 0.0, 1.0), 0.0, 1.0));
}

// The plug-in's own processing of `input` in blocks of `block` frames, the last one with the
// frames left, with each note given before the block it falls in.
vsthost::AudioData Direct(const std::string& path, int block, const vsthost::AudioData& input,
                          std::optional<float> parameter, const std::vector<Note>& notes = {}) {
  DirectPlugIn plugIn(path, kProgramRate);
  EXPECT_NE(plugIn.Effect(), nullptr);
  vsthost::AudioData output;
  if (!plugIn.Effect()) return output;
  if (parameter) plugIn.Effect()->setParameter(plugIn.Effect(), 0, *parameter);
  plugIn.Start(block);
  const std::size_t total = input.frames();
  const auto size = static_cast<std::size_t>(block);
  std::vector<std::vector<float>> in(static_cast<std::size_t>(plugIn.Effect()->numInputs), std::vector<float>(size));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(plugIn.Effect()->numOutputs), std::vector<float>(size));
  std::vector<float*> inPointers, outPointers;
  for (auto& channel : in) inPointers.push_back(channel.data());
  for (auto& channel : out) outPointers.push_back(channel.data());
  output.sampleRate = kProgramRate;
  output.channels.assign(out.size(), std::vector<float>(total));
  for (std::size_t pos = 0; pos < total; pos += size) {
    const std::size_t frames = std::min(size, total - pos);
    for (std::size_t c = 0; c < in.size(); ++c) {
      std::fill(in[c].begin(), in[c].end(), 0.0f);
      if (c < input.channels.size())
        std::copy_n(input.channels[c].begin() + static_cast<std::ptrdiff_t>(pos), frames, in[c].begin());
    }
    std::vector<VstMidiEvent> events;
    for (const Note& note : notes) {
      if (note.frame < pos || note.frame >= pos + frames) continue;
      VstMidiEvent event{};
      event.type = kVstMidiType;
      event.byteSize = sizeof event;
      event.deltaFrames = static_cast<VstInt32>(note.frame - pos);
      std::memcpy(event.midiData, note.bytes.data(), 3);
      events.push_back(event);
    }
    if (!events.empty()) {
      std::vector<char> list(sizeof(VstEvents) + events.size() * sizeof(VstEvent*));
      auto* header = reinterpret_cast<VstEvents*>(list.data());
      header->numEvents = static_cast<VstInt32>(events.size());
      for (std::size_t e = 0; e < events.size(); ++e) header->events[e] = reinterpret_cast<VstEvent*>(&events[e]);
      plugIn.Dispatch(effProcessEvents, 0, 0, header);
    }
    plugIn.Process(inPointers.data(), outPointers.data(), static_cast<int>(frames));
    for (std::size_t c = 0; c < out.size(); ++c)
      std::copy_n(out[c].begin(), frames, output.channels[c].begin() + static_cast<std::ptrdiff_t>(pos));
  }
  return output;
}

using rendered::Audible;
using rendered::ExpectSameAudio;
using rendered::ReadWav;

// The line of `output` that starts with `start`; empty when there is none.
std::string LineStarting(const std::string& output, const std::string& start) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(start, 0) == 0) return line;
  return {};
}

class RtasHostProgram : public ::testing::Test {
 protected:
  // Tolvane run as the installer runs it on a folder holding the test variant (or the
  // plug-in at `path`); answers the wrapper it wrote.
  static std::string Wrap(const std::string& variant, std::string path = {}) {
    if (path.empty()) path = configtest::VariantPath(variant);
    DirectPlugIn plugIn(path);
    EXPECT_NE(plugIn.Effect(), nullptr);
    if (!plugIn.Effect()) return {};
    const std::string folder = configtest::WrapFolder(plugIn.Vendor(), {{variant + ".so", path}}, variant);
    return configtest::WrapperOf(folder, plugIn.EffectName());
  }

  // The program run with `args` (no shell); it must end on its own, and never through a
  // sanitizer's report.
  static configtest::ProgramResult Run(const std::vector<std::string>& args) {
    auto result = configtest::RunProgram(Program(), args, 120);
    ExpectEndedOnItsOwn(result);
    return result;
  }
  static std::string Program() { return testsupport::BinDir() + "/pelorin-rtas-host"; }
  static void ExpectEndedOnItsOwn(const configtest::ProgramResult& result) {
    EXPECT_GE(result.status, 0) << result.errorOutput;
    EXPECT_THAT(result.errorOutput, testing::Not(testing::HasSubstr("Sanitizer")));
    EXPECT_THAT(result.errorOutput, testing::Not(testing::HasSubstr("runtime error")));
  }

  static std::string File(const std::string& name) { return testsupport::WinRoot() + "/" + name; }

  // Both command-line hosts render `input` in blocks of `block` frames: pelorin-vst-host the
  // plug-in at `path` itself, pelorin-rtas-host its wrapper. Answers the two renderings.
  static std::pair<vsthost::AudioData, vsthost::AudioData> RenderInBothHosts(const std::string& path,
                                                                             const std::string& wrapper,
                                                                             const vsthost::AudioData& input,
                                                                             int block) {
    return RenderFileInBothHosts(path, wrapper, WriteInput(input), block);
  }

  // As RenderInBothHosts, on the sound file `in`.
  static std::pair<vsthost::AudioData, vsthost::AudioData> RenderFileInBothHosts(const std::string& path,
                                                                                 const std::string& wrapper,
                                                                                 const std::string& in, int block) {
    const auto direct =
        configtest::RunProgram(testsupport::BinDir() + "/pelorin-vst-host",
                               {path, "--in", in, "--out", File("vst.wav"), "--block", std::to_string(block)}, 120);
    EXPECT_EQ(direct.status, 0) << direct.errorOutput;
    const auto wrapped = Run({wrapper, "--in", in, "--out", File("rtas.wav"), "--block", std::to_string(block)});
    EXPECT_EQ(wrapped.status, 0) << wrapped.errorOutput;
    return {ReadWav(File("vst.wav")), ReadWav(File("rtas.wav"))};
  }

  // Two channels of ramps that differ per channel, 1000 frames: not a whole number of blocks.
  static vsthost::AudioData TestInput() {
    vsthost::AudioData input;
    input.sampleRate = kProgramRate;
    input.channels.assign(2, std::vector<float>(1000));
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t i = 0; i < 1000; ++i)
        input.channels[c][i] = static_cast<float>(i % 50) / 64.0f - static_cast<float>(c) / 4.0f;
    return input;
  }

  static std::string WriteInput(const vsthost::AudioData& input) {
    const std::string path = File("in.wav");
    std::string error;
    EXPECT_TRUE(vsthost::WavFile::write(path, input, vsthost::WavFormat::Float32, error)) << error;
    return path;
  }
};

TEST_F(RtasHostProgram, AGainWrapperRendersAsThePlugInsOwnProcessing) {
  const std::string wrapper = Wrap("gain");
  const vsthost::AudioData input = TestInput();
  const std::string in = WriteInput(input);
  const struct {
    int block;
    std::optional<double> position;
  } rows[] = {{256, 0.25}, {64, std::nullopt}, {4096, 0.8}};
  for (const auto& row : rows) {
    SCOPED_TRACE("block " + std::to_string(row.block));
    std::vector<std::string> args = {
        wrapper, "--in", in, "--out", File("out.wav"), "--block", std::to_string(row.block)};
    if (row.position) args.insert(args.end(), {"--control", "2=" + std::to_string(*row.position)});
    const auto result = Run(args);
    ASSERT_EQ(result.status, 0) << result.errorOutput;
    EXPECT_THAT(result.output, testing::HasSubstr("processed 1000 frames in blocks of " + std::to_string(row.block)));
    const vsthost::AudioData expected =
        Direct(configtest::VariantPath("gain"), row.block, input,
               row.position ? std::optional<float>(ParameterAtPosition(*row.position)) : std::nullopt);
    ASSERT_TRUE(Audible(expected));
    ExpectSameAudio(ReadWav(File("out.wav")), expected);
    // The control really reaches the plug-in: its gain is no longer unity.
    if (row.position) {
      EXPECT_NE(expected.channels, input.channels);
    }
  }
}

TEST_F(RtasHostProgram, APlugInNobodyHereWroteRendersAsItsOwnProcessing) {
  const std::string eq = "/usr/lib/vst/3BandEQ-vst.so";
  ASSERT_TRUE(fs::exists(eq)) << "install dpf-plugins-vst";
  const std::string wrapper = Wrap("eq", eq);
  const vsthost::AudioData input = TestInput();
  const auto result =
      Run({wrapper, "--in", WriteInput(input), "--out", File("out.wav"), "--block", "256", "--control", "2=0.2"});
  ASSERT_EQ(result.status, 0) << result.errorOutput;
  const vsthost::AudioData expected = Direct(eq, 256, input, ParameterAtPosition(0.2));
  ExpectSameAudio(ReadWav(File("out.wav")), expected);
  EXPECT_NE(expected.channels, Direct(eq, 256, input, std::nullopt).channels);
}

TEST_F(RtasHostProgram, AMasterBypassThatIsOnRendersTheInputWhateverTheBlockSize) {
  // The strict plug-in asserts on every breach of the protocol, as plug-ins written for
  // Linux hosts do: on a block size below 1, and on a suspend while it is not resumed.
  const std::string wrapper = Wrap("strict");
  const vsthost::AudioData input = TestInput();
  const auto result = Run({wrapper, "--control", "1=1", "--control", "2=0.5", "--block", "512", "--in",
                           WriteInput(input), "--out", File("out.wav")});
  ASSERT_EQ(result.status, 0) << result.errorOutput;
  EXPECT_THAT(result.errorOutput, testing::Not(testing::HasSubstr("assertion failed")));
  ExpectSameAudio(ReadWav(File("out.wav")), input);
}

TEST_F(RtasHostProgram, APlugInIsMadeAtTheRateItPlaysAt) {
  // Plug-ins size their voices by the rate the host answers while they are made; the strict
  // one asserts when the first rate it is told differs from that answer.
  const std::string wrapper = Wrap("strict");
  const auto result = Run({wrapper, "--rate", "48000", "--frames", "4800", "--out", File("out.wav")});
  ASSERT_EQ(result.status, 0) << result.errorOutput;
  EXPECT_THAT(result.errorOutput, testing::Not(testing::HasSubstr("assertion failed")));
}

TEST_F(RtasHostProgram, APlugInThatFixesItsBufferWhenMadeIsMadeAtTheHostsBlockSize) {
  // It keeps the block size its host answered while it was made, whatever it is told later:
  // a wrapper sounds as the plug-in in a host of the same block size only if it made the
  // plug-in with that size. A whole number of blocks, so that only the size differs.
  const std::string path = configtest::VariantPath("fixed_block");
  const std::string wrapper = Wrap("fixed_block", path);
  vsthost::AudioData input = TestInput();
  for (auto& channel : input.channels) channel.resize(4096, 0.25f);
  vsthost::AudioData smallest;
  for (int block : {64, 512, 1024}) {
    SCOPED_TRACE("block " + std::to_string(block));
    const auto [direct, wrapped] = RenderInBothHosts(path, wrapper, input, block);
    ASSERT_TRUE(Audible(direct));
    ExpectSameAudio(wrapped, direct);
    // The size really is heard: the plug-in sounds otherwise in another.
    if (block == 64)
      smallest = direct;
    else
      EXPECT_NE(direct.channels, smallest.channels);
  }
}

TEST_F(RtasHostProgram, TheLastShortBlockOfAFileIsRenderedAsAHostRendersIt) {
  // 1000 frames end in a short block at each size. The fixed-block plug-in hears how many
  // frames every call carries: a last block padded to the whole size sounds otherwise.
  const std::string path = configtest::VariantPath("fixed_block");
  const std::string wrapper = Wrap("fixed_block", path);
  for (int block : {256, 384}) {
    SCOPED_TRACE("block " + std::to_string(block));
    const auto [direct, wrapped] = RenderInBothHosts(path, wrapper, TestInput(), block);
    ASSERT_TRUE(Audible(direct));
    ExpectSameAudio(wrapped, direct);
  }
}

TEST_F(RtasHostProgram, APlugInWithMoreChannelsThanTheHostIsHeardOnTheTypesOutputs) {
  // 64 inputs and outputs, each output also carrying the next input: on a stereo type the
  // inputs beyond the host's two are silent and the outputs beyond its two are not written.
  const std::string wrapper = Wrap("wide");
  const vsthost::AudioData input = TestInput();
  const auto result = Run({wrapper, "--list", "--in", WriteInput(input), "--out", File("out.wav"), "--block", "256"});
  ASSERT_EQ(result.status, 0) << result.errorOutput;
  EXPECT_THAT(LineStarting(result.output, "type 1: \""), testing::HasSubstr("2 inputs, 2 outputs, effect"));
  EXPECT_THAT(result.errorOutput, testing::Not(testing::HasSubstr("assertion failed")));
  vsthost::AudioData expected = input;
  for (std::size_t i = 0; i < input.frames(); ++i) expected.channels[0][i] += input.channels[1][i];
  ExpectSameAudio(ReadWav(File("out.wav")), expected);
}

TEST_F(RtasHostProgram, ListShowsTheTypesAndTheControlsOfTheProcess) {
  const std::string wrapper = Wrap("gain");
  const auto result = Run({wrapper, "--list"});
  ASSERT_EQ(result.status, 0) << result.errorOutput;
  const std::string& out = result.output;
  // A plug-in that cannot take mono is offered in stereo only, with its own id.
  EXPECT_THAT(out, testing::HasSubstr("manufacturer \"Pelorin Testbed\", 1 types\n"));
  EXPECT_THAT(LineStarting(out, "type 1: \""),
              testing::HasSubstr("\", manufacturer 'wTSV', product 'PgGn', type 'PgGn', 2 inputs, 2 outputs, effect"));
  EXPECT_THAT(out, testing::HasSubstr("process of type 1\n"));
  EXPECT_THAT(LineStarting(out, "control 1: "), testing::HasSubstr("Bypass"));
  EXPECT_EQ(LineStarting(out, "control 2: "), "control 2: \"0: Gain\" = \"1.00\" (position 1)");
  EXPECT_TRUE(LineStarting(out, "control 3: ").empty()) << out;
}

TEST_F(RtasHostProgram, AChunkSavedInOneRunRestoresTheControlInTheNext) {
  const std::string wrapper = Wrap("gain");
  const std::string chunk = File("gain.chunk");
  const auto saved = Run({wrapper, "--control", "2=0.25", "--get-chunk", chunk, "--list"});
  ASSERT_EQ(saved.status, 0) << saved.errorOutput;
  EXPECT_EQ(LineStarting(saved.output, "control 2: "), "control 2: \"0: Gain\" = \"0.25\" (position 0.25)");

  // A fresh process sounds as the plug-in with the value the first run gave its control.
  const vsthost::AudioData input = TestInput();
  const auto restored =
      Run({wrapper, "--set-chunk", chunk, "--in", WriteInput(input), "--out", File("out.wav"), "--block", "128"});
  ASSERT_EQ(restored.status, 0) << restored.errorOutput;
  const vsthost::AudioData expected = Direct(configtest::VariantPath("gain"), 128, input, ParameterAtPosition(0.25));
  ExpectSameAudio(ReadWav(File("out.wav")), expected);
  EXPECT_NE(expected.channels, Direct(configtest::VariantPath("gain"), 128, input, std::nullopt).channels);
}

// A standard MIDI file, format 0, 480 ticks a quarter at the default 120 beats per minute:
// key 60 pressed at 0.1 s and released (a note-on of velocity 0) at 0.2 s.
std::string NoteFile() {
  const unsigned char track[] = {96, 0x90, 60, 100, 96, 0x90, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
  std::string bytes("MThd\0\0\0\6\0\0\0\1\x01\xE0", 14);
  bytes += std::string("MTrk\0\0\0", 7) + static_cast<char>(sizeof track);
  bytes.append(reinterpret_cast<const char*>(track), sizeof track);
  return bytes;
}

TEST_F(RtasHostProgram, AnInstrumentWrapperPlaysTheNotesItIsGiven) {
  constexpr int kFrames = 12000;
  const std::string wrapper = Wrap("instrument");
  const std::string midiFile = File("note.mid");
  ASSERT_TRUE(testsupport::WriteFile(midiFile, NoteFile()));
  const std::vector<std::string> common = {
      wrapper, "--frames", std::to_string(kFrames), "--rate", std::to_string(kProgramRate), "--block", "256", "--out"};
  // Without notes it stays silent: the sound below comes from the notes.
  std::vector<std::string> args = common;
  args.push_back(File("quiet.wav"));
  const auto quiet = Run(args);
  ASSERT_EQ(quiet.status, 0) << quiet.errorOutput;
  EXPECT_FALSE(Audible(ReadWav(File("quiet.wav"))));

  vsthost::AudioData silence;
  silence.sampleRate = kProgramRate;
  silence.channels.assign(2, std::vector<float>(kFrames));
  const struct {
    const char* how;
    std::vector<std::string> args;
    std::vector<Note> played;
  } rows[] = {
      {"notation", {"--note", "0.1:60:100:0.1"}, {{4800, {0x90, 60, 100}}, {9600, {0x80, 60, 64}}}},
      {"file", {"--midi", midiFile}, {{4800, {0x90, 60, 100}}, {9600, {0x90, 60, 0}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    args = common;
    args.push_back(File("notes.wav"));
    args.insert(args.end(), row.args.begin(), row.args.end());
    const auto result = Run(args);
    ASSERT_EQ(result.status, 0) << result.errorOutput;
    const vsthost::AudioData played = ReadWav(File("notes.wav"));
    EXPECT_TRUE(Audible(played));
    ExpectSameAudio(played, Direct(configtest::VariantPath("instrument"), 256, silence, std::nullopt, row.played));
  }
}

TEST_F(RtasHostProgram, HelpPrintsTheUsage) {
  for (const char* flag : {"--help", "-h"}) {
    const auto result = Run({flag});
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.output, testing::StartsWith("usage: pelorin-rtas-host MODULE [options]"));
    EXPECT_THAT(result.output, testing::HasSubstr("--control I=V"));
    EXPECT_THAT(result.output, testing::HasSubstr("--realtime"));
    EXPECT_THAT(result.output, testing::HasSubstr("--scripted-discovery"));
    EXPECT_EQ(result.errorOutput, "");
  }
}

// Another file where the wrapped plug-in was.
void ReplacePlugIn(const std::string& path, const std::string& with) {
  fs::remove(path);
  fs::create_symlink(with, path);
}

// A wrapper whose plug-in does not load renders nothing, whatever the reason: the run says
// what failed and ends non-zero (the wrapper itself passes audio through, as in a host).
TEST_F(RtasHostProgram, AWrapperWhosePlugInDoesNotLoadEndsInAReason) {
  const std::string wrapper = Wrap("gain");
  const std::string plugIn = testsupport::WinRoot() + "/scan-gain/gain.so";
  const struct {
    const char* fault;
    std::function<void()> cause;
  } rows[] = {
      {"a wrong magic number", [&] { ReplacePlugIn(plugIn, configtest::VariantPath("bad_magic")); }},
      {"no plug-in from its entry", [&] { ReplacePlugIn(plugIn, configtest::VariantPath("null_main")); }},
      {"a library with no VST plug-in in it",
       [&] { ReplacePlugIn(plugIn, testsupport::BinDir() + "/libZanShared.so"); }},
      {"not a library",
       [&] {
         fs::remove(plugIn);
         testsupport::WriteFile(plugIn, "not a library");
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fault);
    row.cause();
    fs::remove(File("out.wav"));
    const auto result = Run({wrapper, "--out", File("out.wav")});
    EXPECT_EQ(result.status, 1) << result.errorOutput;
    EXPECT_THAT(result.errorOutput, testing::HasSubstr("pelorin-rtas-host: " + wrapper + ": its plug-in " + plugIn));
    EXPECT_FALSE(fs::exists(File("out.wav")));
  }
}

TEST_F(RtasHostProgram, BadArgumentsEndInAReasonAndANonZeroStatus) {
  const std::string wrapper = Wrap("gain");
  const std::string instrument = Wrap("instrument");
  ASSERT_TRUE(testsupport::WriteFile(File("text.dpm"), "not a library"));
  // A chunk whose size field claims more than the file holds, and one shorter than its header.
  ASSERT_TRUE(testsupport::WriteFile(File("short.chunk"), std::string("\x40\0\0\0chunk", 9)));
  ASSERT_TRUE(testsupport::WriteFile(File("tiny.chunk"), std::string("\x08\0\0\0All ", 8)));
  const std::string folder = File("a-folder.dpm");
  std::filesystem::create_directories(folder);
  const std::string synthChunk = File("synth.chunk");
  ASSERT_EQ(Run({instrument, "--get-chunk", synthChunk}).status, 0);

  const struct {
    std::vector<std::string> args;
    int status;
    std::string reason;
  } rows[] = {
      {{}, 2, "the first argument is the module"},
      {{"--list"}, 2, "the first argument is the module"},
      {{wrapper, "--bogus"}, 2, "unknown option --bogus"},
      {{wrapper, "--block"}, 2, "--block needs a value"},
      {{wrapper, "--block", "0"}, 2, "bad value for --block: \"0\" (a whole number of frames from 1 to 4096)"},
      {{wrapper, "--block", "4097"}, 2, "bad value for --block: \"4097\""},
      {{wrapper, "--block=12x"}, 2, "bad value for --block: \"12x\""},
      {{wrapper, "--rate", "fast"}, 2, "bad value for --rate: \"fast\" (a whole number of hertz from 8000 to 384000)"},
      {{wrapper, "--rate", "1"}, 2, "bad value for --rate: \"1\""},
      {{wrapper, "--frames", "-5"}, 2, "bad value for --frames: \"-5\""},
      {{wrapper, "--frames", "16777217"}, 2, "bad value for --frames: \"16777217\""},
      {{wrapper, "--type", "0"}, 2, "bad value for --type: \"0\""},
      {{wrapper, "--control", "2"}, 2, "bad value for --control: \"2\""},
      {{wrapper, "--control", "2=1.5"}, 2, "bad value for --control: \"2=1.5\""},
      {{wrapper, "--control", "x=0.5"}, 2, "bad value for --control: \"x=0.5\""},
      {{wrapper, "--signal", "noise"}, 2, "bad value for --signal: \"noise\""},
      {{wrapper, "--signal", "sine", "--in", File("in.wav")}, 2, "--in and --signal exclude each other"},
      {{wrapper, "--note", "0:200"}, 2, "bad value for --note: \"0:200\""},
      {{wrapper, "--midi", File("missing.mid")}, 1, "missing.mid: no such file"},
      {{wrapper, "--in", File("missing.wav")}, 1, "missing.wav: no such file"},
      {{wrapper, "--set-chunk", File("missing.chunk")}, 1, "missing.chunk: no such file"},
      {{wrapper, "--in", folder}, 1, folder + " is a folder, not a file"},
      {{wrapper, "--set-chunk", folder}, 1, folder + " is a folder, not a file"},
      {{wrapper, "--midi", folder}, 1, folder + " is a folder, not a file"},
      {{folder}, 1, folder + " is a folder, not a file"},
      {{wrapper, "--set-chunk", File("short.chunk")}, 1, "not a settings chunk file"},
      {{wrapper, "--set-chunk", File("tiny.chunk")}, 1, "not a settings chunk file"},
      {{wrapper, "--set-chunk", synthChunk}, 1, "refused chunk"},
      {{wrapper, "--type", "2"}, 1, "no type 2: the module has 1"},
      {{wrapper, "--control", "9=0.5"}, 1, "no control 9"},
      {{wrapper, "--note", "0:60"}, 1, "the process takes no MIDI"},
      {{instrument, "--note", "1000:60"}, 1, "the MIDI lasts longer than 16777216 frames: give --frames"},
      {{File("missing.dpm")}, 1, "missing.dpm: no such file"},
      {{File("text.dpm")}, 1, "cannot load"},
      {{configtest::VariantPath("gain")}, 1, "is not an RTAS plug-in module"},
  };
  // The rows' runs side by side: each reads only what it is given and writes nothing.
  std::vector<configtest::ProgramCall> calls;
  for (const auto& row : rows) calls.push_back({Program(), row.args});
  const auto results = configtest::RunPrograms(calls, 120);
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    const auto& row = rows[r];
    const auto& result = results[r];
    std::string line;
    for (const std::string& arg : row.args) line += " " + arg;
    SCOPED_TRACE(line);
    ExpectEndedOnItsOwn(result);
    EXPECT_EQ(result.status, row.status) << result.errorOutput;
    EXPECT_THAT(result.errorOutput, testing::HasSubstr(row.reason));
    EXPECT_THAT(result.errorOutput, testing::HasSubstr("pelorin-rtas-host: "));
  }

  // A wrapper whose plug-in is gone: the host object alerts when the process is made, the run
  // names the plug-in, and nothing is rendered.
  fs::remove(testsupport::WinRoot() + "/scan-gain/gain.so");
  const auto orphan = Run({wrapper, "--out", File("out.wav")});
  EXPECT_EQ(orphan.status, 1);
  EXPECT_THAT(orphan.errorOutput, testing::HasSubstr("Alert: The plug-in failed to load."));
  EXPECT_THAT(orphan.errorOutput,
              testing::HasSubstr("pelorin-rtas-host: " + wrapper + ": its plug-in " + testsupport::WinRoot() +
                                 "/scan-gain/gain.so did not load as a VST plug-in"));
  EXPECT_FALSE(fs::exists(File("out.wav")));
}

// Both hosts on the same sound files: every depth is read alike and renders alike.
TEST_F(RtasHostProgram, BothHostsRenderEveryDepthAlike) {
  const std::string path = configtest::VariantPath("gain");
  const std::string wrapper = Wrap("gain");
  const vsthost::AudioData input = TestInput();
  const struct {
    const char* file;
    vsthost::WavFormat format;
  } rows[] = {{"u8.wav", vsthost::WavFormat::Pcm8},     {"s16.wav", vsthost::WavFormat::Pcm16},
              {"s24.wav", vsthost::WavFormat::Pcm24},   {"s32.wav", vsthost::WavFormat::Pcm32},
              {"f32.wav", vsthost::WavFormat::Float32}, {"s24.aiff", vsthost::WavFormat::Pcm24},
              {"s16.flac", vsthost::WavFormat::Pcm16}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    std::string error;
    ASSERT_TRUE(vsthost::WavFile::write(File(row.file), input, row.format, error)) << error;
    const auto [direct, wrapped] = RenderFileInBothHosts(path, wrapper, File(row.file), 256);
    ASSERT_TRUE(Audible(direct));
    ASSERT_EQ(direct.frames(), 1000u);
    ExpectSameAudio(wrapped, direct);
  }
}

// Both hosts take the same inputs and refuse the same ones, with the same status and words.
TEST_F(RtasHostProgram, BothHostsRefuseTheSameInputsInTheSameWords) {
  const std::string path = configtest::VariantPath("gain");
  const std::string wrapper = Wrap("gain");
  vsthost::AudioData six = TestInput();
  six.channels.resize(6, six.channels.front());
  vsthost::AudioData empty = TestInput();
  for (auto& channel : empty.channels) channel.clear();
  vsthost::AudioData slow = TestInput();
  slow.sampleRate = 4000;
  std::string error;
  ASSERT_TRUE(vsthost::WavFile::write(File("six.wav"), six, vsthost::WavFormat::Pcm16, error)) << error;
  ASSERT_TRUE(vsthost::WavFile::write(File("empty.wav"), empty, vsthost::WavFormat::Pcm16, error)) << error;
  ASSERT_TRUE(vsthost::WavFile::write(File("slow.wav"), slow, vsthost::WavFormat::Pcm16, error)) << error;
  ASSERT_TRUE(testsupport::WriteFile(File("text.wav"), "not a sound file"));
  ASSERT_TRUE(testsupport::WriteFile(File("text.mid"), "not a MIDI file"));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;  // after the program's name
  } rows[] = {
      {{"--in", File("six.wav")}, 1, "--in: " + File("six.wav") + " has 6 channels, the plug-in 2 inputs"},
      {{"--in", File("empty.wav")}, 1, "--in: " + File("empty.wav") + " holds no audio (0 frames)"},
      {{"--in", File("slow.wav")},
       1,
       "--in: " + File("slow.wav") + " is at 4000 Hz: the host runs at a whole number of hertz from 8000 to 384000"},
      {{"--in", File("text.wav")}, 1, "--in: " + File("text.wav") + " is not a sound file libsndfile reads"},
      {{"--midi", File("text.mid")}, 1, "--midi: " + File("text.mid")},
      {{"--rate", "1"}, 2, "bad value for --rate: \"1\" (a whole number of hertz from 8000 to 384000)"},
      {{"--sample-rate=500000"}, 2, "bad value for --rate: \"500000\" (a whole number of hertz from 8000 to 384000)"},
      {{"--in", File("six.wav"), "--rate", "48000"},
       2,
       "--in and --rate exclude each other: the file's sample rate is the host's"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.says);
    std::vector<std::string> vstArgs = {path}, rtasArgs = {wrapper};
    vstArgs.insert(vstArgs.end(), row.args.begin(), row.args.end());
    rtasArgs.insert(rtasArgs.end(), row.args.begin(), row.args.end());
    const auto vst = configtest::RunProgram(testsupport::BinDir() + "/pelorin-vst-host", vstArgs, 120);
    const auto rtas = Run(rtasArgs);
    EXPECT_EQ(vst.status, row.status) << vst.errorOutput;
    EXPECT_EQ(rtas.status, row.status) << rtas.errorOutput;
    EXPECT_THAT(vst.errorOutput, testing::HasSubstr("pelorin-vst-host: " + row.says));
    EXPECT_THAT(rtas.errorOutput, testing::HasSubstr("pelorin-rtas-host: " + row.says));
  }
}

// Ctrl-C in the middle of a render ends it with its summary and, in a valid file, what was
// rendered; the status is the shell's for SIGINT.
TEST_F(RtasHostProgram, CtrlCEndsARenderWithItsSummaryAndWhatItWrote) {
  using namespace std::chrono_literals;
  const std::string wrapper = Wrap("gain");
  // Blocks of four frames: far more than the render reaches before the signal.
  testsupport::ProgramProcess host(
      "pelorin-rtas-host",
      {wrapper, "--signal", "sine", "--frames", "16777216", "--block", "4", "--out", File("out.wav")},
      File("rtas.out"));
  ASSERT_TRUE(host.WaitForOutput("running 16777216 frames in blocks of 4", 120s)) << host.Output();
  host.Signal(SIGINT);
  EXPECT_EQ(host.Wait(120s), 130) << host.Output();
  const std::string output = host.Output();
  std::smatch processed;
  ASSERT_TRUE(std::regex_search(output, processed,
                                std::regex("processed (\\d+) frames? in blocks of 4 at 44100 Hz, then stopped")))
      << output;
  EXPECT_THAT(output, testing::HasSubstr("pelorin-rtas-host: stopped by SIGINT"));
  const vsthost::AudioData written = ReadWav(File("out.wav"));
  EXPECT_EQ(written.frames(), std::stoul(processed[1]));
}

}  // namespace
