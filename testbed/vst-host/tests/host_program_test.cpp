// pelorin-vst-host as a person runs it from the built binary: every bad input is named
// with a status below 128 (2 for the command line), never an abort or a silent
// acceptance, and a run that showed nothing fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <chrono>
#include <fstream>
#include <regex>
#include <limits>
#include <string>
#include <vector>

#include "HostProgram.h"
#include "ProgramProcess.h"
#include "WavFile.h"
#include "test_support.h"

namespace {

using namespace vsthost;

std::string Root() { return testsupport::WinRoot(); }

// A WAV file of `channels` channels holding a ramp; its bytes.
std::vector<char> WavBytes(int channels, std::size_t frames = 2048, int rate = 44100) {
  AudioData audio;
  audio.sampleRate = rate;
  audio.channels.assign(static_cast<std::size_t>(channels), std::vector<float>(frames));
  for (auto& channel : audio.channels)
    for (std::size_t f = 0; f < frames; ++f) channel[f] = static_cast<float>(f) / static_cast<float>(frames);
  std::string error;
  const std::string path = Root() + "/scratch.wav";
  EXPECT_TRUE(WavFile::write(path, audio, WavFormat::Float32, error)) << error;
  const std::string text = testsupport::ReadFile(path);
  return {text.begin(), text.end()};
}

std::string Fixture(const std::string& name, const std::vector<char>& bytes) {
  const std::string path = Root() + "/" + name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The fixtures every row may name, made in the case's own root.
void MakeFixtures() {
  ::mkdir((Root() + "/folder").c_str(), 0755);
  Fixture("mono.wav", WavBytes(1));
  Fixture("six.wav", WavBytes(6));
  std::vector<char> cut = WavBytes(2);
  cut.resize(cut.size() - 1000);  // the data chunk still announces all of it
  Fixture("short.wav", cut);
  Fixture("header.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'});
  std::vector<char> noFormat = WavBytes(2);
  noFormat.resize(30);  // inside the format chunk
  Fixture("format.wav", noFormat);
  Fixture("text.wav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'a', 'v', 'e', '!', '\n', '\n'});
  Fixture("unreadable.wav", WavBytes(2));
  Fixture("empty.wav", WavBytes(2, 0));
  Fixture("slow.wav", WavBytes(2, 2048, 4000));
  // A NaN in the input comes out as one: no comparison may take it for equal.
  std::vector<char> nan = WavBytes(1);
  const float notANumber = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(nan.data() + nan.size() - 400, &notANumber, sizeof notANumber);
  Fixture("nan.wav", nan);
  ::chmod((Root() + "/unreadable.wav").c_str(), 0);
}

struct Row {
  std::string arguments;  // after the plug-in; @ is the case's root
  int status;
  std::string says;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.arguments; }

std::string Expand(std::string text) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
    text.replace(at, 1, Root());
  return text;
}

class HostProgramInput : public testing::TestWithParam<Row> {};

TEST_P(HostProgramInput, IsNamedWithAStatusBelow128) {
  const Row& row = GetParam();
  // As root every file is readable: the row would say nothing.
  if (row.arguments.find("unreadable") != std::string::npos && ::geteuid() == 0) GTEST_SKIP() << "run as root";
  MakeFixtures();
  int status = -1;
  const std::string output = RunHost(GainPath() + " " + Expand(row.arguments), status);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), row.status) << output;
  EXPECT_THAT(output, testing::HasSubstr(Expand(row.says)));
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("terminate called"))) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostProgramInput,
    testing::Values(
        // Numbers, whole and in range.
        Row{"--frames -1", 2, "bad value for --frames: \"-1\""}, Row{"--frames 10abc", 2, "bad value for --frames"},
        Row{"--frames 1.5", 2, "bad value for --frames: \"1.5\""},
        Row{"--frames 16777217", 2, "bad value for --frames"}, Row{"--block 512abc", 2, "bad value for --block"},
        Row{"--block 0", 2, "bad value for --block: \"0\""}, Row{"--block-size 70000", 2, "bad value for --block"},
        Row{"--piece 1024 --block 512", 2, "bad value for --piece"},
        Row{"--rate 44100.5", 2, "bad value for --rate: \"44100.5\""},
        Row{"--sample-rate 1", 2, "bad value for --rate"},
        Row{"--vendor-version x", 2, "bad value for --vendor-version"},
        Row{"--expect-gain nan", 2, "bad value for --expect-gain"},
        Row{"--x11-editor -1", 2, "bad value for --x11-editor"},
        Row{"--unit 255.255.255.255", 2, "bad value for --unit"}, Row{"--unit 127.0.0", 2, "bad value for --unit"},
        Row{"--time sometimes", 2, "bad value for --time"}, Row{"--signal noise", 2, "bad value for --signal"},
        Row{"--note 0:200", 2, "bad value for --note"},
        // The command line itself.
        Row{"--bogus", 2, "unknown option --bogus"}, Row{"--block", 2, "--block needs a value"},
        Row{"--list=yes", 2, "--list takes no value"},
        Row{"--in @/mono.wav --signal sine", 2, "--in and --signal exclude each other"},
        Row{"--in @/mono.wav --rate 48000", 2, "--in and --rate exclude each other"},
        Row{"--in @/mono.wav --frames 100", 2, "--in and --frames exclude each other"},
        // Files: missing, a folder and unreadable told apart, each by name.
        Row{"--in @/missing.wav", 1, "--in: @/missing.wav: no such file"},
        Row{"--in @/folder", 1, "--in: @/folder: is a folder, not a file"},
        Row{"--in @/unreadable.wav", 1, "--in: @/unreadable.wav: not readable"},
        Row{"--set-chunk @/folder", 1, "--set-chunk: @/folder: is a folder, not a file"},
        Row{"--set-chunk @/missing.chunk", 1, "--set-chunk: @/missing.chunk: no such file"},
        Row{"--midi @/folder", 1, "--midi: @/folder: is a folder, not a file"},
        Row{"--midi @/text.wav", 1, "--midi: @/text.wav"},
        Row{"--signal ramp --out @/folder", 1, "--out: cannot write @/folder"},
        // WAV files the plug-in cannot take as they are.
        Row{"--in @/six.wav", 1, "--in: @/six.wav has 6 channels, the plug-in 2 inputs"},
        Row{"--in @/short.wav", 1,
            "--in: @/short.wav: the data chunk is cut short: it holds 15384 of the 16384 bytes its header announces"},
        Row{"--in @/empty.wav", 1, "--in: @/empty.wav holds no audio (0 frames)"},
        Row{"--in @/slow.wav", 1,
            "--in: @/slow.wav is at 4000 Hz: the host runs at a whole number of hertz from 8000 to 384000"},
        Row{"--in @/header.wav", 1, "--in: @/header.wav is not a sound file libsndfile reads"},
        Row{"--in @/format.wav", 1, "--in: @/format.wav is not a sound file libsndfile reads"},
        Row{"--in @/text.wav", 1, "--in: @/text.wav is not a sound file libsndfile reads"},
        Row{"--in @/nan.wav --expect-gain 1", 1, "2 samples are not a number (NaN), in 1 of 4 blocks"},
        // Runs that showed nothing, or not what was asked.
        Row{"--frames 100 --expect-gain 1", 0, "(sample-exact)"},
        Row{"--frames 100 --expect-gain 2", 1, "the output is not 2 x the input: 1 of 1 blocks"},
        Row{"--frames 100 --expect-gain 1 --time null", 0, "dropouts: 0 of 1"},
        Row{"--in @/mono.wav --expect-gain 1", 0, "(sample-exact)"},
        Row{"--unit 127.0.0.2", 1, "--unit: the plug-in does not stream to units"},
        Row{"--wait-for-unit 1", 1, "--wait-for-unit: the plug-in does not stream to units"}));

// A streaming plug-in without a unit, or pointed at an address where none answers,
// plays silence: the run says so and fails.
TEST(HostProgram, AStreamingRunWithNoUnitFails) {
  const std::string fx = testsupport::BinDir() + "/QuorvinFX.so --scripted-discovery --frames 20000 ";
  int status = -1;
  std::string output = RunHost(fx + "--expect-gain -1", status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_THAT(output, testing::HasSubstr("pelorin-vst-host: the output is not -1 x the input"));
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("sample-exact")));
  // Nothing serves this address: tests pick their units elsewhere.
  output = RunHost(fx + "--unit 127.0.254.254", status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_THAT(output, testing::HasSubstr("pelorin-vst-host: no audio came back from the unit at 127.0.254.254"));
  // As played, an input shorter than the delay never comes out.
  output = RunHost(fx + "--frames 2000 --expect-gain -1 --raw-timing", status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_THAT(output, testing::HasSubstr("pelorin-vst-host: nothing was compared"));
}

// A plug-in named by its bare file name is that file in the current folder, as a person
// means it: never a library the loader finds elsewhere, such as the build's own Quorvin FX
// beside the program.
TEST(HostProgram, APlugInNamedByItsFileNameIsTheFileInTheCurrentFolder) {
  const std::string here = Root() + "/here";
  ASSERT_EQ(::mkdir(here.c_str(), 0755), 0);
  const std::string gain = testsupport::ReadFile(GainPath());
  ASSERT_FALSE(gain.empty());
  const struct {
    std::string named;
    int status;
    std::string says;
  } rows[] = {
      {"mygain.so", 0, "effect \"Pelorin Test Gain\""},
      {"QuorvinFX.so", 0, "effect \"Pelorin Test Gain\""},
      {"./mygain.so", 0, "effect \"Pelorin Test Gain\""},
      {"missing.so", 1, "pelorin-vst-host: missing.so: no such file"},
      {"folder.so", 1, "pelorin-vst-host: folder.so: is a folder, not a file"},
  };
  ASSERT_TRUE(testsupport::WriteFile(here + "/mygain.so", gain));
  ASSERT_TRUE(testsupport::WriteFile(here + "/QuorvinFX.so", gain));
  ASSERT_EQ(::mkdir((here + "/folder.so").c_str(), 0755), 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.named);
    int status = -1;
    const std::string output = RunHost(row.named + " --list", status, "cd '" + here + "' && ");
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), row.status) << output;
    EXPECT_THAT(output, testing::HasSubstr(row.says));
  }
}

// Ctrl-C in the middle of a run ends it with its summary and, in a valid file, the output
// of what it processed; the status is the shell's for SIGINT.
TEST(HostProgram, CtrlCEndsARunWithItsSummaryAndWhatItWrote) {
  using namespace std::chrono_literals;
  const std::string out = Root() + "/out.wav";
  testsupport::ProgramProcess host("pelorin-vst-host",
                                   {GainPath(), "--realtime", "--signal", "sine", "--frames", "16777216",
                                    "--expect-gain", "1", "--out", out, "--out-format", "pcm24"},
                                   Root() + "/host.out");
  ASSERT_TRUE(host.WaitForOutput("running 16777216 frames in blocks of 512", 120s)) << host.Output();
  host.Signal(SIGINT);
  EXPECT_EQ(host.Wait(120s), 130) << host.Output();
  const std::string output = host.Output();
  std::smatch processed;
  ASSERT_TRUE(
      std::regex_search(output, processed, std::regex("processed (\\d+) frames? in blocks of 512, then stopped")))
      << output;
  const std::size_t frames = std::stoul(processed[1]);
  EXPECT_LT(frames, 16777216u);
  EXPECT_THAT(output, testing::HasSubstr("pelorin-vst-host: stopped by SIGINT"));
  EXPECT_THAT(output, testing::HasSubstr("asked GetTime"));  // the summary's end
  AudioData written;
  std::string error;
  ASSERT_TRUE(WavFile::read(out, written, error)) << error;
  EXPECT_EQ(written.frames(), frames);
}

// Ctrl-C while the host waits for a unit ends the wait and says so: no unit was missed
// and nothing was processed.
TEST(HostProgram, CtrlCWhileWaitingForAUnitSaysSo) {
  using namespace std::chrono_literals;
  testsupport::ProgramProcess host(
      "pelorin-vst-host", {testsupport::BinDir() + "/QuorvinFX.so", "--scripted-discovery", "--wait-for-unit", "600"},
      Root() + "/host.out");
  // The plug-in is open once its entry is told; a signal before the wait ends it as it starts.
  ASSERT_TRUE(host.WaitForOutput("entry ", 120s)) << host.Output();
  host.Signal(SIGINT);
  EXPECT_EQ(host.Wait(120s), 130) << host.Output();
  const std::string output = host.Output();
  EXPECT_THAT(output, testing::HasSubstr("pelorin-vst-host: stopped by SIGINT while waiting for a unit\n"));
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("no unit found")));
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("summary and files above")));
}

// Advice a plug-in gives the person at the host, in the host's log, is plain text: no source
// file or line before it, as the debugging lines have.
TEST(HostProgram, APlugInsAdviceInTheHostsLogCarriesNoSourcePlace) {
  int status = -1;
  const std::string output =
      RunHost(testsupport::BinDir() + "/QuorvinFX.so --block 65536 --scripted-discovery --frames 100", status,
              "env -u QUORVIN_DEBUG_PRINT_FILE -u QUORVIN_NO_DEBUG_PRINT QUORVIN_DEBUG_PRINT_IMMEDIATELY=1 ");
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_THAT(output, testing::HasSubstr("Quorvin: the host's blocks of 65536 samples are more than can be streamed"))
      << output;
  EXPECT_THAT(output, testing::Not(testing::HasSubstr(".cpp::"))) << output;
}

TEST(HostProgram, HelpExplainsEveryOption) {
  int status = -1;
  const std::string help = RunHost("--help", status);
  EXPECT_EQ(status, 0);
  for (const char* option : {"--in F",
                             "--signal S",
                             "--frames N",
                             "--out F",
                             "--raw-timing",
                             "--write-input F",
                             "--note T:K:V:L",
                             "--midi F",
                             "--block,--block-size N",
                             "--piece N",
                             "--rate,--sample-rate HZ",
                             "--realtime",
                             "--time M",
                             "--product T",
                             "--vendor T",
                             "--vendor-version N",
                             "--host-version N",
                             "--unit A",
                             "--wait-for-unit S",
                             "--scripted-discovery",
                             "--expect-gain G",
                             "--set-chunk F",
                             "--get-chunk F",
                             "--preset",
                             "--list",
                             "--editor",
                             "--x11-editor S",
                             "--out-format K",
                             "-h,--help",
                             "Exit status"})
    EXPECT_THAT(help, testing::HasSubstr(option));
}

}  // namespace
