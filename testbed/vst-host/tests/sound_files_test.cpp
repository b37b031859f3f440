// pelorin-vst-host on the sound files people have: every PCM depth and float in WAV, and
// other kinds libsndfile reads, made here by libsndfile itself. The run compares the
// plug-in's output with the input as read, so a unity gain is sample-exact at any depth,
// and the output is written at the depth asked for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "HostProgram.h"
#include "WavFile.h"
#include "test_support.h"

namespace {

struct Kind {
  const char* file;
  int format;
  int channels;
  int rate;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.file; }

// A tone with a ramp on top, full scale at its peaks, written by libsndfile.
std::string Make(const Kind& kind) {
  const std::string path = testsupport::WinRoot() + "/" + kind.file;
  SF_INFO info{};
  info.samplerate = kind.rate;
  info.channels = kind.channels;
  info.format = kind.format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (!file) return path;
  constexpr int kFrames = 3000;
  std::vector<double> samples(static_cast<std::size_t>(kFrames * kind.channels));
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < kind.channels; ++c)
      samples[static_cast<std::size_t>(f * kind.channels + c)] =
          0.9 * std::sin(0.01 * f * (c + 1)) + 0.1 * (f % 100) / 100.0 - 0.05;
  EXPECT_EQ(sf_writef_double(file, samples.data(), kFrames), kFrames);
  sf_close(file);
  return path;
}

class SoundFileInput : public testing::TestWithParam<Kind> {};

TEST_P(SoundFileInput, RunsSampleExactAgainstTheInputAsRead) {
  const Kind& kind = GetParam();
  const std::string in = Make(kind);
  const std::string out = testsupport::WinRoot() + "/out.wav";
  int status = -1;
  const std::string output = RunHost(GainPath() + " --in " + in + " --expect-gain 1 --out " + out, status);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_THAT(output, testing::HasSubstr("processed 3000 frames"));
  EXPECT_THAT(output, testing::HasSubstr("(sample-exact)"));
  vsthost::AudioData input, written;
  std::string error;
  ASSERT_TRUE(vsthost::WavFile::read(in, input, error)) << error;
  ASSERT_TRUE(vsthost::WavFile::read(out, written, error)) << error;
  EXPECT_EQ(written.sampleRate, kind.rate);
  ASSERT_EQ(written.channels.size(), 2u);
  // A mono file feeds both inputs.
  for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(written.channels[c], input.channels[kind.channels == 1 ? 0 : c]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoundFileInput,
                         testing::Values(Kind{"u8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 44100},
                                         Kind{"s16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000},
                                         Kind{"s24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 96000},
                                         Kind{"s32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 2, 44100},
                                         Kind{"f32.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100},
                                         Kind{"f64.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100},
                                         // Odd kinds: extensible WAV, mono, AIFF, FLAC, Wave64, A-law.
                                         Kind{"ext24.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, 48000},
                                         Kind{"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050},
                                         Kind{"s24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 44100},
                                         Kind{"s16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100},
                                         Kind{"f32.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 2, 8000},
                                         Kind{"alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 2, 8000}));

// The output at each depth --out-format names: the file says so, and holds the output.
TEST(SoundFileOutput, IsWrittenAtTheDepthAsked) {
  const struct {
    const char* name;
    int subtype;
  } rows[] = {{"pcm8", SF_FORMAT_PCM_U8},
              {"pcm16", SF_FORMAT_PCM_16},
              {"pcm24", SF_FORMAT_PCM_24},
              {"pcm32", SF_FORMAT_PCM_32},
              {"float", SF_FORMAT_FLOAT}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string out = testsupport::WinRoot() + "/" + row.name + ".wav";
    int status = -1;
    const std::string output =
        RunHost(GainPath() + " --signal sine --frames 500 --out " + out + " --out-format=" + row.name, status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    SF_INFO info{};
    SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_close(file);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | row.subtype);
    EXPECT_EQ(info.frames, 500);
  }
}

}  // namespace
