// Long audio a piece at a time: sound files read and written in pieces of any size hold
// what whole ones do, and a streamed run reads its input a few thousand frames at a time
// whatever its length, then feeds the tail as silence in the same blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Renderer.h"
#include "SignalGenerator.h"
#include "SignalSource.h"
#include "SoundFileReader.h"
#include "SoundFileWriter.h"
#include "VstHost.h"
#include "WavFile.h"
#include "test_support.h"

namespace {

using namespace vsthost;

// Written in pieces of 1, 4095, 4097, ... frames, read back in pieces of other sizes.
TEST(SoundFilePieces, HoldWhatAWholeFileHolds) {
  const AudioData whole = SignalGenerator::generate(Signal::Tones, 3, 20000, 44100);
  for (const char* name : {"pieces.wav", "pieces.flac"}) {
    SCOPED_TRACE(name);
    const std::string path = testsupport::WinRoot() + "/" + name;
    const WavFormat format = std::string(name).ends_with(".flac") ? WavFormat::Pcm24 : WavFormat::Float32;
    SoundFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, 3, 44100, format, error)) << error;
    const std::size_t writes[] = {1, 4095, 4097, 333, 11474};
    std::size_t at = 0;
    for (std::size_t count : writes) {
      std::vector<const float*> planar;
      for (const auto& channel : whole.channels) planar.push_back(channel.data() + at);
      ASSERT_TRUE(writer.write(planar, count, error)) << error;
      at += count;
    }
    ASSERT_EQ(at, 20000u);
    ASSERT_TRUE(writer.close(error)) << error;
    EXPECT_EQ(writer.framesWritten(), 20000u);

    SoundFileReader reader;
    ASSERT_TRUE(reader.open(path, error)) << error;
    EXPECT_EQ(reader.channels(), 3);
    EXPECT_EQ(reader.sampleRate(), 44100);
    EXPECT_EQ(reader.frames(), 20000u);
    std::vector<std::vector<float>> back(3);
    std::vector<std::vector<float>> piece(3, std::vector<float>(7000));
    std::vector<float*> into = {piece[0].data(), piece[1].data(), piece[2].data()};
    for (std::size_t count : {std::size_t{7}, std::size_t{7000}, std::size_t{4096}, std::size_t{7000}}) {
      const std::size_t got = reader.read(into, count);
      for (std::size_t c = 0; c < 3; ++c) back[c].insert(back[c].end(), piece[c].begin(), piece[c].begin() + got);
    }
    const std::size_t last = reader.read(into, 7000);
    for (std::size_t c = 0; c < 3; ++c) back[c].insert(back[c].end(), piece[c].begin(), piece[c].begin() + last);
    EXPECT_EQ(reader.read(into, 7000), 0u);
    const float step = format == WavFormat::Pcm24 ? 1.0f / 8388608 : 0.0f;
    for (std::size_t c = 0; c < 3; ++c) {
      ASSERT_EQ(back[c].size(), 20000u);
      for (std::size_t f = 0; f < 20000; ++f) ASSERT_NEAR(back[c][f], whole.channels[c][f], step) << c << " " << f;
    }
  }
}

// One channel fed to every input, each a copy of it.
TEST(SoundFilePieces, OneChannelSpreadsToEveryInput) {
  const AudioData mono = SignalGenerator::generate(Signal::Ramp, 1, 100, 8000);
  const std::string path = testsupport::WinRoot() + "/mono.wav";
  std::string error;
  ASSERT_TRUE(WavFile::write(path, mono, WavFormat::Float32, error)) << error;
  SoundFileReader reader;
  ASSERT_TRUE(reader.open(path, error)) << error;
  reader.spreadTo(2);
  EXPECT_EQ(reader.fileChannels(), 1);
  EXPECT_EQ(reader.channels(), 2);
  std::vector<float> left(100), right(100);
  ASSERT_EQ(reader.read({left.data(), right.data()}, 100), 100u);
  EXPECT_EQ(left, mono.channels[0]);
  EXPECT_EQ(right, mono.channels[0]);
}

// A source that notes the largest piece asked of it.
class CountingSource : public SignalSource {
 public:
  using SignalSource::SignalSource;
  std::size_t read(const std::vector<float*>& planar, std::size_t frames) override {
    largest = std::max(largest, frames);
    return SignalSource::read(planar, frames);
  }
  std::size_t largest = 0;
};

// Notes each call's place and what it fed.
class CallLog : public BlockListener {
 public:
  void heard(std::size_t position, const std::vector<const float*>& inputs, const std::vector<std::vector<float>>&,
             VstInt32 frames) override {
    positions.push_back(position);
    for (VstInt32 f = 0; f < frames; ++f) fed.push_back(inputs[0][f]);
  }
  std::vector<std::size_t> positions;
  std::vector<float> fed;
};

TEST(StreamedRun, ReadsInPiecesAndFeedsTheTailAsSilence) {
  VstHost host;
  ASSERT_TRUE(host.load(testsupport::BinDir() + "/vst_gain.so")) << host.error();
  host.open();
  host.resume();
  const struct {
    std::size_t frames, tail;
    VstInt32 block;
  } rows[] = {{100000, 0, 512}, {100000, 1000, 300}, {10, 5000, 64}, {4096, 4096, 4096}, {9000, 3, 20000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.frames) + " + " + std::to_string(row.tail) + " in " + std::to_string(row.block));
    CountingSource source(Signal::Ramp, 2, row.frames, 44100);
    CallLog log;
    RenderOptions options;
    options.tailFrames = row.tail;
    EXPECT_EQ(Renderer::stream(host, source, row.block, options, log), row.frames + row.tail);
    // A piece is a few thousand frames, or one block when blocks are larger.
    EXPECT_LE(source.largest, std::max<std::size_t>(4096 + static_cast<std::size_t>(row.block), row.block));
    ASSERT_EQ(log.fed.size(), row.frames + row.tail);
    for (std::size_t i = 0; i < log.positions.size(); ++i)
      EXPECT_EQ(log.positions[i], i * static_cast<std::size_t>(row.block));
    for (std::size_t f = 0; f < row.frames; ++f)
      ASSERT_EQ(log.fed[f], SignalGenerator::sample(Signal::Ramp, 0, f, row.frames, 44100)) << f;
    EXPECT_TRUE(std::all_of(log.fed.begin() + static_cast<std::ptrdiff_t>(row.frames), log.fed.end(),
                            [](float s) { return s == 0.0f; }));
  }
  host.unload();
}

}  // namespace
