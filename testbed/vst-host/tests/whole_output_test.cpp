// What pelorin-vst-host writes, run from the built binary as a person runs it: the whole
// input, compensated for the delay the plug-in reports and played out past its end, as a
// DAW's export is (or as played, asked for); the output's name, kind and samples checked
// before any work; each kind's own samples by default; a progress line on a terminal only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "HostProgram.h"
#include "WavFile.h"
#include "test_support.h"

namespace {

using vsthost::AudioData;
using vsthost::WavFile;
using vsthost::WavFormat;

// The test plug-in that plays its input 1000 frames late and says so.
std::string DelayPath() { return testsupport::BinDir() + "/vst_delay.so"; }
constexpr std::size_t kDelay = 1000;

std::string Root() { return testsupport::WinRoot(); }

// A stereo float file of `frames` frames whose every sample differs from the others.
AudioData Distinct(std::size_t frames) {
  AudioData audio;
  audio.sampleRate = 48000;
  audio.channels.assign(2, std::vector<float>(frames));
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t f = 0; f < frames; ++f)
      audio.channels[c][f] = 0.9f * std::sin(0.001f * static_cast<float>(f + 1) * static_cast<float>(c + 3));
  return audio;
}

AudioData Read(const std::string& path) {
  AudioData audio;
  std::string error;
  EXPECT_TRUE(WavFile::read(path, audio, error)) << error;
  return audio;
}

struct Length {
  std::size_t frames;
  const char* block;
};

void PrintTo(const Length& row, std::ostream* out) { *out << row.frames << " frames, block " << row.block; }

class WholeOutput : public testing::TestWithParam<Length> {};

// Every frame of the input comes out, at its own place: a file shorter than the delay, a
// block that does not divide the delay or the length, calls smaller than the block.
TEST_P(WholeOutput, HoldsTheWholeInputCompensatedForThePlugInsDelay) {
  const Length& row = GetParam();
  const AudioData input = Distinct(row.frames);
  std::string error;
  ASSERT_TRUE(WavFile::write(Root() + "/in.wav", input, WavFormat::Float32, error)) << error;
  int status = -1;
  const std::string output = RunHost(
      DelayPath() + " --in " + Root() + "/in.wav --out " + Root() + "/out.wav --expect-gain 1 " + row.block, status);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_THAT(output, testing::HasSubstr("(sample-exact)"));
  EXPECT_THAT(output, testing::HasSubstr("output: " + std::to_string(row.frames) + " frames to " + Root() +
                                         "/out.wav (WAV, float), compensated for the plug-in's delay of 1000 frames"));
  const AudioData written = Read(Root() + "/out.wav");
  EXPECT_EQ(written.sampleRate, 48000);
  ASSERT_EQ(written.channels.size(), 2u);
  EXPECT_EQ(written.channels[0], input.channels[0]);
  EXPECT_EQ(written.channels[1], input.channels[1]);
}

INSTANTIATE_TEST_SUITE_P(Lengths, WholeOutput,
                         testing::Values(Length{4800, "--block 256"}, Length{100, "--block 512"},
                                         Length{5003, "--block 300"}, Length{4096, "--block 1000 --piece 64"},
                                         Length{2500, "--block 1"}));

// --raw-timing keeps the output as played: the delay's silence first, the input's length,
// the input's last delay never heard; the comparison then still holds.
TEST(WholeOutputRaw, KeepsTheTimingAsPlayed) {
  const AudioData input = Distinct(4800);
  std::string error;
  ASSERT_TRUE(WavFile::write(Root() + "/in.wav", input, WavFormat::Float32, error)) << error;
  int status = -1;
  const std::string output = RunHost(
      DelayPath() + " --in " + Root() + "/in.wav --out " + Root() + "/out.wav --raw-timing --expect-gain 1 --block 256",
      status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_THAT(output, testing::HasSubstr("(sample-exact)"));
  EXPECT_THAT(output, testing::HasSubstr("as played: the plug-in's delay of 1000 frames at its start"));
  const AudioData written = Read(Root() + "/out.wav");
  ASSERT_EQ(written.frames(), 4800u);
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_EQ(std::vector<float>(written.channels[c].begin(), written.channels[c].begin() + kDelay),
              std::vector<float>(kDelay, 0.0f));
    EXPECT_EQ(std::vector<float>(written.channels[c].begin() + kDelay, written.channels[c].end()),
              std::vector<float>(input.channels[c].begin(), input.channels[c].end() - kDelay));
  }
}

// The comparison covers the played-out end too: the blocks after the delay run to the
// input's end plus the delay.
TEST(WholeOutputComparison, CountsTheBlocksOfTheWholeInput) {
  int status = -1;
  const std::string output = RunHost(DelayPath() + " --signal tones --frames 5000 --block 500 --expect-gain 1", status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_THAT(output, testing::HasSubstr("dropouts: 0 of 10 blocks after the latency"));
  EXPECT_THAT(output, testing::HasSubstr("processed 5000 frames in blocks of 500\n"));
}

struct Refusal {
  std::string arguments;  // after the plug-in; @ is the case's root
  int status;
  std::string says;
};

void PrintTo(const Refusal& row, std::ostream* out) { *out << row.arguments; }

std::string Expand(std::string text) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
    text.replace(at, 1, Root());
  return text;
}

class OutputCheck : public testing::TestWithParam<Refusal> {};

// A ten-second run in real time: an output refused after it would show "running" and
// take those ten seconds; refused before, nothing runs.
TEST_P(OutputCheck, RefusesBeforeTheRun) {
  const Refusal& row = GetParam();
  AudioData input = Distinct(48000 * 10);
  std::string error;
  ASSERT_TRUE(WavFile::write(Root() + "/in.wav", input, WavFormat::Pcm16, error)) << error;
  ASSERT_EQ(::mkdir((Root() + "/folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("in.wav", (Root() + "/link.wav").c_str()), 0);
  int status = -1;
  const std::string output = RunHost(GainPath() + Expand(" --realtime --in @/in.wav " + row.arguments), status);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), row.status) << output;
  EXPECT_THAT(output, testing::HasSubstr(Expand(row.says)));
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("running ")));
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("processed ")));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, OutputCheck,
    testing::Values(Refusal{"--out @/gone/out.wav", 1, "--out: cannot write @/gone/out.wav: there is no folder @/gone"},
                    Refusal{"--out @/folder", 1, "--out: cannot write @/folder: it is a folder"},
                    Refusal{"--out @/in.wav", 1, "--out: @/in.wav is the input file (--in)"},
                    Refusal{"--out @/link.wav", 1, "--out: @/link.wav is the input file (--in)"},
                    Refusal{"--write-input @/gone/in.wav", 1, "--write-input: cannot write @/gone/in.wav"},
                    Refusal{"--out @/out.flac --out-format float", 2,
                            "--out-format float and --out @/out.flac exclude each other: a FLAC file holds pcm8, "
                            "pcm16 or pcm24 samples"},
                    Refusal{"--out @/out.au --out-format pcm32 --write-input @/in.flac", 2,
                            "--out-format pcm32 and --write-input @/in.flac exclude each other"}));

// Without --out-format each file is written with what its kind holds best: float, or 24-bit
// PCM in FLAC, which holds no float.
TEST(OutputFormat, IsTheKindsOwnByDefault) {
  const struct {
    const char* file;
    int format;
    const char* told;
  } rows[] = {{"out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "(WAV, float)"},
              {"out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "(FLAC, pcm24)"},
              {"out.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "(AIFF, float)"},
              {"out.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, "(CAF, float)"},
              {"out.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, "(Wave64, float)"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string out = Root() + "/" + row.file;
    int status = -1;
    const std::string output =
        RunHost(GainPath() + " --signal sine --frames 500 --out " + out + " --write-input " + out + ".in.flac", status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_THAT(output, testing::HasSubstr("output: 500 frames to " + out + " " + row.told));
    for (const auto& [file, format] :
         {std::pair{out, row.format}, std::pair{out + ".in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24}}) {
      SF_INFO info{};
      SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
      ASSERT_NE(sound, nullptr) << file << ": " << sf_strerror(nullptr);
      sf_close(sound);
      EXPECT_EQ(info.format, format) << file;
      EXPECT_EQ(info.frames, 500) << file;
    }
  }
}

// A run of more than a few seconds shows how far it has come on a terminal (script(1)
// gives it one), and says nothing of it into a pipe or a log.
TEST(Progress, ShowsOnATerminalOnly) {
  const std::string run = testsupport::BinDir() + "/pelorin-vst-host " + GainPath() +
                          " --realtime --signal sine --rate 8000 --frames 28000";
  std::string onTerminal;
  FILE* pipe = popen(("script -qefc '" + run + "' /dev/null 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) onTerminal.append(buffer, n);
  int status = pclose(pipe);
  EXPECT_EQ(WEXITSTATUS(status), 0) << onTerminal;
  EXPECT_THAT(onTerminal, testing::HasSubstr("processed 28000 frames"));
  EXPECT_THAT(onTerminal, testing::ContainsRegex("\rprocessing 0:0[0-3] of 0:03 \\([0-9]+ %, [0-9.]+ x real time\\)"));
  const std::string intoAPipe = RunHost(GainPath() + " --realtime --signal sine --rate 8000 --frames 28000", status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << intoAPipe;
  EXPECT_THAT(intoAPipe, testing::HasSubstr("processed 28000 frames"));
  EXPECT_THAT(intoAPipe, testing::Not(testing::HasSubstr("processing")));
}

}  // namespace
