// The product from the command line, as the README shows it: pelorin-sim-unit and Quorvin FX
// in pelorin-vst-host, run from the built binaries. A unit announced over DNS-SD is found
// through the test network's daemon and streamed to with no preset; host blocks of 8192
// frames stream sample-exact; a render as fast as the host goes is exact through a unit
// that answers late; a unit that stops answering fails the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "ConfigTestSupport.h"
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
  // that play its end out.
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

// A tenth of a second through the unit, as the demo streams it: the output holds all of it,
// the unit's processing of every frame at its own place, in real time and offline.
TEST(StreamingPrograms, AShortInputComesBackWholeThroughTheUnit) {
  const auto started = StartLoopbackUnit();
  simunit::SimUnit& unit = *started;
  ASSERT_TRUE(unit.Running());
  for (const bool realtime : {true, false}) {
    SCOPED_TRACE(realtime ? "real time" : "offline");
    const std::string in = testsupport::WinRoot() + "/in.wav", out = testsupport::WinRoot() + "/out.wav";
    std::vector<std::string> args = {Fx(),
                                     "--unit",
                                     unit.Address(),
                                     "--scripted-discovery",
                                     "--block",
                                     "256",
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
  EXPECT_NE(output.find("pelorin-vst-host: the output is not -1 x the input"), std::string::npos) << output;
  EXPECT_EQ(output.find("sample-exact"), std::string::npos) << output;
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
      EXPECT_EQ(run.errorOutput.find("dropouts, or"), std::string::npos) << run.errorOutput;
    }
  }
}

}  // namespace
}  // namespace e2e
