// The product from the command line, as the README shows it: pelorin-sim-unit and Quorvin FX
// in pelorin-vst-host, run from the built binaries. A unit announced over DNS-SD is found
// through the test network's daemon and streamed to with no preset; host blocks of 8192
// frames stream sample-exact; a render as fast as the host goes is exact through a unit
// that answers late; a unit that stops answering, replies that are lost, a block larger
// than the plug-in streams and a unit that refuses a file's rate each fail the run with
// their own cause. Tolvane's wrappers of the streaming plug-ins in pelorin-rtas-host stream
// in real time, and never end in a false success.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "PluginHarness.h"
#include "ProgramProcess.h"
#include "WavFile.h"
#include "sim/SimUnit.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using configtest::RunProgram;
using testsupport::ProgramProcess;

std::string Fx() { return testsupport::BinDir() + "/QuorvinFX.so"; }
std::string Host() { return testsupport::BinDir() + "/pelorin-vst-host"; }

// A simulated unit of the test's own, on loopback, or a failure.
std::unique_ptr<simunit::SimUnit> StartLoopbackUnit(simunit::UnitConfig config = {}) {
  config.address = simunit::AllocateUnitAddress();
  auto unit = std::make_unique<simunit::SimUnit>(config);
  std::string why;
  EXPECT_TRUE(unit->Start(&why)) << why;
  return unit;
}

TEST(StreamingPrograms, AnAnnouncedUnitIsFoundThroughTheDaemonAndStreamedToWithoutAPreset) {
  if (testsupport::UseRealDnssd().empty()) return;
  // A pool address of pel1, where the test network's daemon announces.
  const std::string address = "10.213.0.20";
  const std::string name = "First Hour " + std::to_string(getpid());
  ProgramProcess unit("pelorin-sim-unit", {"--address", address, "--advertise", "--name", name},
                      testsupport::WinRoot() + "/unit.out");
  ASSERT_TRUE(unit.WaitForOutput("announced over DNS-SD as \"" + name + "\"", 60s)) << unit.Output();

  const auto run = RunProgram(Host(),
                              {Fx(), "--wait-for-unit", "60", "--block", "2048", "--realtime", "--signal", "tones",
                               "--frames", "88200", "--expect-gain", "-1"},
                              150);
  EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
  EXPECT_NE(run.output.find("unit: " + address + ", found on the network"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("(sample-exact)"), std::string::npos) << run.output;
  unit.Signal(SIGTERM);
  EXPECT_EQ(unit.Wait(30s), 128 + SIGTERM) << unit.Output();
}

TEST(StreamingPrograms, HostBlocksOf8192FramesStreamSampleExact) {
  const auto started = StartLoopbackUnit();
  simunit::SimUnit& unit = *started;
  ASSERT_TRUE(unit.Running());
  const auto run = RunProgram(Host(),
                              {Fx(), "--unit", unit.Address(), "--scripted-discovery", "--block", "8192", "--realtime",
                               "--signal", "tones", "--frames", "98304", "--expect-gain", "-1"},
                              150);
  EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
  EXPECT_NE(run.output.find("latency: 32768 samples = 4.00 blocks of 8192"), std::string::npos) << run.output;
  // The input's 12 blocks, the last 4 played out after its end.
  EXPECT_NE(run.output.find("dropouts: 0 of 12 blocks"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("(sample-exact)"), std::string::npos) << run.output;
  // The unit heard unit blocks of 4096 frames, two a host block: the input's 12 and the 4
  // that play its end out. The last block's replies play after the end, so the host can
  // end before the unit has read its requests.
  EXPECT_TRUE(unit.Streaming().Recording().WaitCounted(&simunit::UnitCounters::requests, 32, 60s));
  const auto requests = unit.Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
  ASSERT_EQ(requests.size(), 32u);
  for (const auto& request : requests) EXPECT_EQ(request.request->frames, 4096);
}

// Without --realtime the host renders as fast as it can and says so (process level
// offline), as a host's export does: the plug-in waits for every reply, and a unit that
// answers each block only after several later requests still gives an exact output.
TEST(StreamingPrograms, AnOfflineRenderIsSampleExactThroughAUnitThatAnswersLate) {
  const auto started = StartLoopbackUnit();
  simunit::SimUnit& unit = *started;
  ASSERT_TRUE(unit.Running());
  unit.Streaming().AddFault({.kind = simunit::FaultKind::Delay, .amount = 6});
  const auto run = RunProgram(Host(),
                              {Fx(), "--unit", unit.Address(), "--scripted-discovery", "--block", "1024", "--signal",
                               "tones", "--frames", "88200", "--expect-gain", "-1"},
                              150);
  EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
  EXPECT_NE(run.output.find("(sample-exact)"), std::string::npos) << run.output;
  EXPECT_GT(unit.Streaming().Recording().Counters().delayed, 0u);
}

// The same through the unit program taking its time as a real unit does, answering each
// request nine tenths of the latency after it came: the render waits for every reply it
// plays, the first ones too.
TEST(StreamingPrograms, AnOfflineRenderIsSampleExactThroughAUnitProgramThatAnswersLate) {
  const std::string address = simunit::AllocateUnitAddress();
  ASSERT_FALSE(address.empty());
  // The host's latency, 8 blocks of 256 frames at 48 kHz, is 42.67 ms.
  ProgramProcess unit("pelorin-sim-unit", {"--address", address, "--answer-after", "38.4"},
                      testsupport::WinRoot() + "/unit.out");
  ASSERT_TRUE(unit.WaitForOutput("pelorin-sim-unit: listening on", 60s)) << unit.Output();
  const auto run = RunProgram(Host(),
                              {Fx(), "--unit", address, "--scripted-discovery", "--block", "256", "--rate", "48000",
                               "--signal", "tones", "--frames", "48000", "--expect-gain", "-1"},
                              150);
  EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
  EXPECT_NE(run.output.find("latency: 2048 samples"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("dropouts: 0 of"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("(sample-exact)"), std::string::npos) << run.output;
  unit.Signal(SIGTERM);
  EXPECT_EQ(unit.Wait(30s), 128 + SIGTERM) << unit.Output();
}

// A tenth of a second through the unit, as the demo streams it: the output holds all of it,
// the unit's processing of every frame at its own place, in real time and offline.
TEST(StreamingPrograms, AShortInputComesBackWholeThroughTheUnit) {
  const auto started = StartLoopbackUnit();
  simunit::SimUnit& unit = *started;
  ASSERT_TRUE(unit.Running());
  for (const bool realtime : {true, false}) {
    SCOPED_TRACE(realtime ? "real time" : "offline");
    // In real time a reply has the plug-in's latency, eight host blocks, to come back, and a
    // host stalled longer catches up with calls no reply can meet: blocks of 1024 frames give
    // a busy machine 170 ms.
    const std::string block = realtime ? "1024" : "256";
    const std::string in = testsupport::WinRoot() + "/in.wav", out = testsupport::WinRoot() + "/out.wav";
    std::vector<std::string> args = {Fx(),
                                     "--unit",
                                     unit.Address(),
                                     "--scripted-discovery",
                                     "--block",
                                     block,
                                     "--rate",
                                     "48000",
                                     "--signal",
                                     "tones",
                                     "--frames",
                                     "4800",
                                     "--write-input",
                                     in,
                                     "--out",
                                     out,
                                     "--expect-gain",
                                     "-1"};
    if (realtime) args.push_back("--realtime");
    const auto run = RunProgram(Host(), args, 150);
    EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
    EXPECT_NE(run.output.find("(sample-exact)"), std::string::npos) << run.output;
    vsthost::AudioData input, output;
    std::string error;
    ASSERT_TRUE(vsthost::WavFile::read(in, input, error)) << error;
    ASSERT_TRUE(vsthost::WavFile::read(out, output, error)) << error;
    ASSERT_EQ(output.frames(), 4800u);
    ASSERT_EQ(output.channels.size(), input.channels.size());
    for (std::size_t c = 0; c < input.channels.size(); ++c)
      for (std::size_t f = 0; f < 4800; ++f) ASSERT_EQ(output.channels[c][f], -input.channels[c][f]) << c << " " << f;
  }
}

TEST(StreamingPrograms, AUnitThatStopsAnsweringFailsTheRunInOneLine) {
  const auto started = StartLoopbackUnit();
  simunit::SimUnit& unit = *started;
  ASSERT_TRUE(unit.Running());
  // Long enough that the unit goes well before the end.
  ProgramProcess host("pelorin-vst-host",
                      {Fx(), "--unit", unit.Address(), "--scripted-discovery", "--block", "2048", "--realtime",
                       "--signal", "tones", "--frames", std::to_string(44100 * 12), "--expect-gain", "-1"},
                      testsupport::WinRoot() + "/host.out");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return unit.Streaming().Recording().Counters().answered >= 40; }, 60s))
      << host.Output();
  unit.Stop();
  EXPECT_EQ(host.Wait(120s), 1) << host.Output();
  const std::string output = host.Output();
  EXPECT_NE(output.find("pelorin-vst-host: the output is not -1 x the input: the last "), std::string::npos) << output;
  EXPECT_NE(output.find("came back silent: the unit stopped answering"), std::string::npos) << output;
  EXPECT_EQ(output.find("sample-exact"), std::string::npos) << output;
}

// Replies lost here and there while the others come back are dropouts, told as such with
// what gives each reply more time, not a unit that is not answering.
TEST(StreamingPrograms, RepliesLostWhileLaterOnesComeBackAreToldAsDropouts) {
  const auto started = StartLoopbackUnit();
  simunit::SimUnit& unit = *started;
  ASSERT_TRUE(unit.Running());
  unit.Streaming().AddFault({.kind = simunit::FaultKind::Drop, .every = 9});
  const auto run = RunProgram(Host(),
                              {Fx(), "--unit", unit.Address(), "--scripted-discovery", "--block", "512", "--realtime",
                               "--signal", "tones", "--frames", "44100", "--expect-gain", "-1"},
                              150);
  EXPECT_EQ(run.status, 1) << run.output << run.errorOutput;
  EXPECT_NE(run.errorOutput.find("blocks after the latency came back silent, in part or whole, while later ones came "
                                 "back right: dropouts, their replies lost or too late to be played"),
            std::string::npos)
      << run.errorOutput;
  EXPECT_NE(run.errorOutput.find("(--block 1024, say)"), std::string::npos) << run.errorOutput;
  EXPECT_EQ(run.errorOutput.find("not answering"), std::string::npos) << run.errorOutput;
  EXPECT_GT(unit.Streaming().Recording().Counters().dropped, 0u);
}

// A host block larger than Quorvin FX streams is the plug-in's own limit: it asks the unit
// nothing, and the run names the limit and the block to give, not a refusal by the unit.
TEST(StreamingPrograms, ABlockLargerThanThePlugInStreamsIsNamedAsItsOwnLimit) {
  const auto started = StartLoopbackUnit();
  simunit::SimUnit& unit = *started;
  ASSERT_TRUE(unit.Running());
  for (const bool compare : {true, false}) {
    SCOPED_TRACE(compare ? "compared" : "not compared");
    std::vector<std::string> args = {Fx(),       "--unit", unit.Address(), "--scripted-discovery",
                                     "--block",  "65536",  "--signal",     "tones",
                                     "--frames", "196608"};
    if (compare) args.insert(args.end(), {"--expect-gain", "-1"});
    const auto run = RunProgram(Host(), args, 150);
    EXPECT_EQ(run.status, 1) << run.output << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("Quorvin FX streams blocks of at most 65384 frames, not the host's 65536: it "
                                   "played silence; give --block 65384 or less"),
              std::string::npos)
        << run.errorOutput;
    EXPECT_EQ(run.errorOutput.find("refused"), std::string::npos) << run.errorOutput;
  }
  EXPECT_EQ(unit.Streaming().Recording().Counters().errorsSent, 0u);
}

// A unit set to another rate or block size answers every request with its error: the run
// names that refusal with the host's values, not dropouts.
TEST(StreamingPrograms, AUnitThatRefusesTheHostsRateOrBlockSizeIsNamed) {
  const struct {
    double rate;
    std::uint16_t block;
    const char* says;
  } rows[] = {{48000.0, 0,
               "refused the host's sample rate of 44100 Hz: it answered with its error (the sample rate "
               "differs), not audio"},
              {0.0, 256,
               "refused the host's block size of 512 frames: it answered with its error (the block size "
               "differs)"},
              {48000.0, 256, "refused the host's sample rate of 44100 Hz and block size of 512 frames"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.says);
    simunit::UnitConfig config;
    config.streaming.expectedSampleRate = row.rate;
    config.streaming.expectedBlockSize = row.block;
    const auto unit = StartLoopbackUnit(config);
    ASSERT_TRUE(unit->Running());
    for (const bool compare : {true, false}) {
      std::vector<std::string> args = {Fx(),      "--unit",   unit->Address(), "--scripted-discovery",
                                       "--block", "512",      "--realtime",    "--signal",
                                       "tones",   "--frames", "44100"};
      if (compare) args.insert(args.end(), {"--expect-gain", "-1"});
      const auto run = RunProgram(Host(), args, 150);
      EXPECT_EQ(run.status, 1) << run.output << run.errorOutput;
      EXPECT_NE(
          run.errorOutput.find("pelorin-vst-host: " + std::string(compare ? "the output is not -1 x the input: " : "") +
                               "the unit at " + unit->Address() + " " + row.says),
          std::string::npos)
          << run.errorOutput;
      EXPECT_EQ(run.errorOutput.find("dropouts"), std::string::npos) << run.errorOutput;
    }
  }
}

// The rate a unit refuses is a sound file's: the run says what to do with the file, since
// the host cannot run at another rate than its input's.
TEST(StreamingPrograms, AUnitThatRefusesAFilesRateNamesWhatToDoWithTheFile) {
  simunit::UnitConfig config;
  config.streaming.expectedSampleRate = 44100.0;
  const auto unit = StartLoopbackUnit(config);
  ASSERT_TRUE(unit->Running());
  const std::string in = testsupport::WinRoot() + "/take48.wav";
  vsthost::AudioData take;
  take.sampleRate = 48000;
  take.channels.assign(2, std::vector<float>(48000, 0.25f));
  std::string error;
  ASSERT_TRUE(vsthost::WavFile::write(in, take, vsthost::WavFormat::Pcm16, error)) << error;
  const auto run = RunProgram(Host(), {Fx(), "--unit", unit->Address(), "--scripted-discovery", "--in", in}, 150);
  EXPECT_EQ(run.status, 1) << run.output << run.errorOutput;
  EXPECT_NE(run.errorOutput.find("the unit at " + unit->Address() +
                                 " refused the host's sample rate of 48000 Hz (the "
                                 "rate of " +
                                 in + ")"),
            std::string::npos)
      << run.errorOutput;
  EXPECT_NE(run.errorOutput.find("set the unit to 48000 Hz, or convert " + in + " to the unit's rate"),
            std::string::npos)
      << run.errorOutput;
  EXPECT_EQ(run.errorOutput.find("(--rate"), std::string::npos) << run.errorOutput;
}

// pelorin-rtas-host on the wrappers Tolvane writes of the streaming plug-ins, as a person
// runs it on them.
class StreamingRtasHost : public testing::Test {
 protected:
  static std::string RtasHost() { return testsupport::BinDir() + "/pelorin-rtas-host"; }

  // Tolvane run once, as the installer runs it, on a folder holding the client library and
  // the streaming plug-ins the case plays: both, or Quorvin FX alone, since each wrapper is
  // a copy of the template patched field by field, most of a case's time in the sanitizer
  // build. Answers the wrapper of `effectName`.
  enum class PlugIns { Both, EffectOnly };
  std::string Wrap(const std::string& effectName, PlugIns plugIns = PlugIns::EffectOnly) {
    if (folder_.empty()) {
      std::vector<std::pair<std::string, std::string>> plugins;
      for (const char* file : {"QuorvinFX.so", "QuorvinInstrument.so", "libQuorvinClientLib.so.1"})
        if (plugIns == PlugIns::Both || std::string(file) != "QuorvinInstrument.so")
          plugins.emplace_back(file, testsupport::BinDir() + "/" + file);
      folder_ = configtest::WrapFolder("Oramel Research, Inc.", plugins);
    }
    return configtest::WrapperOf(folder_, effectName);
  }

  static std::string File(const std::string& name) { return testsupport::WinRoot() + "/" + name; }

  // The wrapper's own settings chunk with the plug-in's current program streaming to the
  // unit at `address`, as a saved session holds it; its file.
  static std::string ChunkStreamingTo(const std::string& wrapper, std::uint32_t address) {
    const std::string path = File("streaming.chunk");
    const auto saved = RunProgram(RtasHost(), {wrapper, "--scripted-discovery", "--get-chunk", path}, 150);
    EXPECT_EQ(saved.status, 0) << saved.errorOutput;
    std::string chunk = testsupport::ReadFile(path);
    // The wrapper's header, then the plug-in's bank, its current program first.
    constexpr std::size_t kHeader = 56;
    const std::vector<unsigned char> record = e2e::PresetImage::Manual(address).Bytes();
    EXPECT_GE(chunk.size(), kHeader + record.size());
    if (chunk.size() < kHeader + record.size()) return path;
    chunk.replace(kHeader, record.size(), reinterpret_cast<const char*>(record.data()), record.size());
    EXPECT_TRUE(testsupport::WriteFile(path, chunk));
    return path;
  }

 private:
  std::string folder_;
};

// Without a unit the plug-ins play silence: the run says no audio came back and fails, for
// the effect's audio and the instrument's notes alike.
TEST_F(StreamingRtasHost, AWrapperThatGotNoAudioBackSaysSoAndFails) {
  const struct {
    const char* plugIn;
    std::vector<std::string> input;
  } rows[] = {{"Quorvin FX", {"--signal", "tones"}}, {"Quorvin Instrument", {"--note", "0:60:100:0.3"}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.plugIn);
    const std::string wrapper = Wrap(row.plugIn, PlugIns::Both);
    std::vector<std::string> args = {wrapper, "--scripted-discovery", "--realtime", "--frames", "22050",
                                     "--out", File("out.wav")};
    args.insert(args.end(), row.input.begin(), row.input.end());
    const auto run = RunProgram(RtasHost(), args, 150);
    EXPECT_EQ(run.status, 1) << run.output << run.errorOutput;
    EXPECT_NE(run.output.find("running 22050 frames in blocks of 512 in real time"), std::string::npos) << run.output;
    EXPECT_NE(run.errorOutput.find("pelorin-rtas-host: no audio came back from the unit of the streaming plug-in in " +
                                   wrapper),
              std::string::npos)
        << run.errorOutput;
  }
}

// Rendered faster than real time, a streaming plug-in would play what little of its unit's
// replies came back by then: the run is refused before anything is rendered, naming
// --realtime.
TEST_F(StreamingRtasHost, AWrapperIsRenderedOnlyInRealTime) {
  const std::string wrapper = Wrap("Quorvin FX");
  const auto run = RunProgram(
      RtasHost(), {wrapper, "--scripted-discovery", "--signal", "tones", "--frames", "22050", "--out", File("out.wav")},
      150);
  EXPECT_EQ(run.status, 1) << run.output << run.errorOutput;
  EXPECT_NE(run.errorOutput.find("pelorin-rtas-host: " + wrapper + " wraps a streaming plug-in"), std::string::npos)
      << run.errorOutput;
  EXPECT_NE(run.errorOutput.find("(give --realtime)"), std::string::npos) << run.errorOutput;
  EXPECT_EQ(run.output.find("running"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(File("out.wav")));
}

// In real time, with the unit named in its settings chunk, the wrapper plays the unit's
// processing of the file, sample-exact at the plug-in's latency; the wrapper is named by
// its bare file name from its own folder.
TEST_F(StreamingRtasHost, AWrapperStreamsInRealTimeSampleExact) {
  const auto started = StartLoopbackUnit();
  simunit::SimUnit& unit = *started;
  ASSERT_TRUE(unit.Running());
  const std::string wrapper = Wrap("Quorvin FX");
  const std::string chunk = ChunkStreamingTo(wrapper, unit.AddressValue());
  vsthost::AudioData input;
  input.sampleRate = 48000;
  input.channels.assign(2, std::vector<float>(48000));
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < input.frames(); ++i)
      input.channels[c][i] = static_cast<float>(static_cast<int>(i % 97) - 48) / 64.0f + static_cast<float>(c) / 8.0f;
  std::string error;
  ASSERT_TRUE(vsthost::WavFile::write(File("in.wav"), input, vsthost::WavFormat::Float32, error)) << error;
  // Blocks of 1024 frames: a latency of 170 ms holds on a machine busy with other tests.
  const auto run =
      RunProgram(RtasHost(),
                 {std::filesystem::path(wrapper).filename().string(), "--scripted-discovery", "--set-chunk", chunk,
                  "--realtime", "--block", "1024", "--in", File("in.wav"), "--out", File("out.wav")},
                 150, std::filesystem::path(wrapper).parent_path().string());
  ASSERT_EQ(run.status, 0) << run.output << run.errorOutput;
  vsthost::AudioData output;
  ASSERT_TRUE(vsthost::WavFile::read(File("out.wav"), output, error)) << error;
  ASSERT_EQ(output.frames(), input.frames());
  // The plug-in's latency, eight blocks, then the unit's negation of every sample.
  constexpr std::size_t kDelay = 8 * 1024;
  for (std::size_t c = 0; c < 2; ++c) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i < output.frames(); ++i) {
      const float expected = i < kDelay ? 0.0f : -input.channels[c][i - kDelay];
      if (output.channels[c][i] != expected) ++differing;
    }
    EXPECT_EQ(differing, 0u) << "channel " << c;
  }
  EXPECT_GT(unit.Streaming().Recording().Counters().answered, 0u);
}

}  // namespace
}  // namespace e2e
