// The host's own pieces: guarded buffers, WAV files, signals, scripted time and the
// audio threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "AudioThreads.h"
#include "GuardedBuffer.h"
#include "HostTime.h"
#include "SignalGenerator.h"
#include "WavFile.h"
#include "test_support.h"

namespace {

using namespace vsthost;

TEST(GuardedBuffer, ShowsWritesPastEitherEnd) {
  GuardedBuffer buffer(16);
  // Samples 15 and 0 are the last and the first of the 16 that belong to the caller, so writing
  // them must not count as damage.
  buffer.data()[15] = 1;
  buffer.data()[0] = 1;
  EXPECT_TRUE(buffer.intact());
  // One past the end. Even a written 0 must show, so the guard cannot be plain zeros there.
  buffer.data()[16] = 0;
  EXPECT_FALSE(buffer.intact());
  // Damage stays until a reset, which is needed here so that the next write is judged on its own.
  buffer.reset(16);
  EXPECT_TRUE(buffer.intact());
  buffer.data()[-1] = 0;
  EXPECT_FALSE(buffer.intact());
}

TEST(WavFile, RoundTripsEveryFormatAndKind) {
  AudioData audio = SignalGenerator::generate(Signal::Sine, 2, 300, 48000);
  // Puts full scale into the data, which the sine with its peak of 0.5 does not reach. -1 is the
  // lowest value the integer formats hold, and it must come back without wrapping to the positive
  // side.
  audio.channels[1][7] = -1.0f;
  const struct {
    const char* file;
    WavFormat format;
    float tolerance;  // one step of the depth
  } rows[] = {{"a.wav", WavFormat::Pcm8, 1.0f / 128},      {"a.wav", WavFormat::Pcm16, 1.0f / 32768},
              {"a.wav", WavFormat::Pcm24, 1.0f / 8388608}, {"a.wav", WavFormat::Pcm32, 1.0f / 2147483648.0f},
              {"a.wav", WavFormat::Float32, 0.0f},         {"a.aiff", WavFormat::Pcm24, 1.0f / 8388608},
              {"a.flac", WavFormat::Pcm16, 1.0f / 32768},  {"a.w64", WavFormat::Float32, 0.0f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " " + std::to_string(static_cast<int>(row.format)));
    std::string path = testsupport::WinRoot() + "/" + row.file;
    std::string error;
    ASSERT_TRUE(WavFile::write(path, audio, row.format, error)) << error;
    AudioData back;
    ASSERT_TRUE(WavFile::read(path, back, error)) << error;
    EXPECT_EQ(back.sampleRate, 48000);
    ASSERT_EQ(back.channels.size(), 2u);
    ASSERT_EQ(back.frames(), 300u);
    // The float rows have a tolerance of 0, which asks for exactly the same samples; the integer
    // rows may be off by one step of their depth.
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t i = 0; i < 300; ++i) ASSERT_NEAR(back.channels[c][i], audio.channels[c][i], row.tolerance);
  }
}

TEST(WavFile, SaysWhichSamplesAKindCannotHold) {
  AudioData audio = SignalGenerator::generate(Signal::Sine, 1, 10, 48000);
  std::string error;
  EXPECT_FALSE(WavFile::write(testsupport::WinRoot() + "/a.flac", audio, WavFormat::Float32, error));
  EXPECT_THAT(error, testing::HasSubstr("a.flac: a FLAC file holds no float samples (pcm8, pcm16 or pcm24)"));
}

TEST(WavFile, RefusesWhatItCannotRead) {
  std::string root = testsupport::WinRoot();
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The length is given because the bytes contain zeros: built from the literal alone, the string
  // would end at the first one. The same holds for the cases below that pass a length.
  std::string noChannels =
      std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\0\0\x44\xac\0\0\0\0\0\0\x02\0\x10\0data\0\0\0\0", 44);
  // Each case stops the reader at a different point. The last is only 20 bytes long, while its
  // chunk claims 0x7fffffff bytes, so a reader that believed the size would run past the end of
  // the file.
  const Case cases[] = {
      {"empty", ""},
      {"not riff", "hello world, not a wave file"},
      {"no channels", noChannels},
      {"no data chunk",
       std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\0\0\0\0\x02\0\x10\0", 36)},
      {"chunk size past the end", std::string("RIFF\x24\0\0\0WAVEfmt \xff\xff\xff\x7f", 20)},
  };
  for (const auto& c : cases) {
    std::string path = root + "/bad.wav";
    ASSERT_TRUE(testsupport::WriteFile(path, c.bytes));
    AudioData audio;
    // Fresh for each case, so a message left by the case before cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(WavFile::read(path, audio, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  AudioData audio;
  std::string error;
  EXPECT_FALSE(WavFile::read(root + "/missing.wav", audio, error));
}

TEST(SignalGenerator, Shapes) {
  // Five frames go from -1 to 1 with both ends included, so the last frame is exactly 1.
  AudioData ramp = SignalGenerator::generate(Signal::Ramp, 1, 5, 44100);
  EXPECT_FLOAT_EQ(ramp.channels[0][0], -1.0f);
  EXPECT_FLOAT_EQ(ramp.channels[0][4], 1.0f);
  AudioData impulse = SignalGenerator::generate(Signal::Impulse, 2, 3, 44100);
  EXPECT_EQ(impulse.channels[1], (std::vector<float>{1.0f, 0.0f, 0.0f}));
  // At 44000 Hz a 440 Hz period is exactly 100 frames, so frame 25 falls on the peak, which is
  // 0.5.
  AudioData sine = SignalGenerator::generate(Signal::Sine, 1, 100, 44000);
  EXPECT_NEAR(sine.channels[0][25], 0.5f, 1e-5);  // a quarter period of 440 Hz

  Signal tones;
  ASSERT_TRUE(SignalGenerator::parse("tones", tones));
  AudioData chord = SignalGenerator::generate(tones, 3, 200, 44000);
  EXPECT_NEAR(chord.channels[0][25], 0.5f, 1e-5);   // 440 Hz
  // 660 Hz has a period of 66.67 frames, so frame 50 is three quarters through it, at the negative
  // peak.
  EXPECT_NEAR(chord.channels[1][50], -0.5f, 1e-5);  // 660 Hz: three quarter periods
  EXPECT_NEAR(chord.channels[2][25], 0.0f, 1e-5);   // 880 Hz: a half period
  // No channel is another's, nor another's delayed by up to 100 frames.
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b)
      for (std::size_t shift = 0; shift < 100; ++shift) {
        // The pairs run in both orders, (0, 1) as well as (1, 0), because the shift delays only
        // the first channel against the second.
        if (a == b) continue;
        bool same = true;
        // Starts at `shift`, where the delayed channel has a counterpart, and stops at the first
        // difference. Even the largest shift, 99, leaves 101 frames to compare.
        for (std::size_t i = shift; i < 200 && same; ++i) same = chord.channels[a][i] == chord.channels[b][i - shift];
        EXPECT_FALSE(same) << a << " and " << b << " shifted by " << shift;
      }
}

TEST(HostTime, ModesAsScripted) {
  HostTime time;
  VstTimeInfo* info = time.query(48000.0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->sampleRate, 48000.0);
  time.advance(480, 48000.0);
  EXPECT_EQ(time.query(48000.0)->samplePos, 480.0);
  // 480 frames at 48000 Hz last 10 ms, which is 1e7 ns.
  EXPECT_DOUBLE_EQ(time.query(48000.0)->nanoSeconds, 1e7);

  // An export ten times faster than real time: the clock moves a tenth of the block.
  time.setRenderSpeed(10.0);
  // The position moves by the whole 480 frames, to 960, but the clock only by 1 ms: 1e7 + 1e6 =
  // 1.1e7.
  time.advance(480, 48000.0);
  EXPECT_EQ(time.query(48000.0)->samplePos, 960.0);
  EXPECT_DOUBLE_EQ(time.query(48000.0)->nanoSeconds, 1.1e7);
  time.setRenderSpeed(1.0);

  time.setMode(TimeMode::Frozen);
  time.advance(480, 48000.0);
  EXPECT_EQ(time.query(48000.0)->samplePos, 960.0);

  time.setMode(TimeMode::NanosPerCall);
  // In this mode the query itself moves the clock: no `advance` lies between the two readings.
  double first = time.query(48000.0)->nanoSeconds;
  EXPECT_GT(time.query(48000.0)->nanoSeconds, first);

  time.setMode(TimeMode::Null);
  // Callers have to expect a null time info, as a plug-in would get it.
  EXPECT_EQ(time.query(48000.0), nullptr);
}

TEST(HostTime, PlayingWithAFreshClockSharedByItsInstances) {
  auto clock = std::make_shared<FreshClock>();
  HostTime first, second;
  for (HostTime* time : {&first, &second}) {
    time->setMode(TimeMode::AdvancingNanosPerCall);
    time->shareClock(clock);
  }
  // Three separate statements, because the order of the queries is what is tested. The first
  // instance asks again last, so a clock of its own would not have to be later than `b`.
  const double a = first.query(48000.0)->nanoSeconds;
  const double b = second.query(48000.0)->nanoSeconds;
  const double c = first.query(48000.0)->nanoSeconds;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c) << "every query, of either instance, is later";
  first.advance(256, 48000.0);
  second.advance(256, 48000.0);
  // 256, not 512: the clock is shared, but each instance keeps its own position and moves only by
  // its own blocks.
  EXPECT_EQ(first.query(48000.0)->samplePos, 256.0);
  EXPECT_EQ(second.query(48000.0)->samplePos, 256.0) << "the transport moves by blocks";
}

// A loop sends the position back at its end, also within one long block; the beat follows
// the position, the clock does not go back.
TEST(HostTime, ALoopSendsThePositionBackAndRoundingStepsAnswerJustAbove) {
  HostTime time;
  time.setLoop(1000.0, 1600.0, 48000.0);
  const VstTimeInfo* info = time.query(48000.0);
  EXPECT_TRUE(info->flags & kVstTransportCycleActive);
  EXPECT_TRUE(info->flags & kVstCyclePosValid);
  // The beat position counts two quarter notes a second, which is 120 beats a minute.
  EXPECT_DOUBLE_EQ(info->cycleStartPos, 1000.0 / 48000.0 * 2.0);
  time.advance(900, 48000.0);
  EXPECT_EQ(time.framesToLoopEnd(), 700);
  // 900 + 700 lands exactly on 1600. The end is not part of the loop, so the position is already
  // back at 1000.
  time.advance(700, 48000.0);
  info = time.query(48000.0);
  EXPECT_EQ(info->samplePos, 1000.0) << "at the loop's end, back to its start";
  EXPECT_DOUBLE_EQ(info->ppqPos, 1000.0 / 48000.0 * 2.0);
  // The clock counts all 1600 frames played, whatever the loop did to the position.
  EXPECT_DOUBLE_EQ(info->nanoSeconds, 1600 * 1e9 / 48000.0);
  // 1000 + 1300 = 2300, and the loop is 600 long: 2300 - 600 = 1700 is still past the end, 1700 -
  // 600 = 1100 is not.
  time.advance(1300, 48000.0);
  EXPECT_EQ(time.query(48000.0)->samplePos, 1100.0) << "a block past two ends wraps twice";
  EXPECT_EQ(time.framesToLoopEnd(), 500);

  // Kept as plain values to compare with the answers given once rounding steps are on.
  const double position = time.query(48000.0)->samplePos;
  const double nanos = time.query(48000.0)->nanoSeconds;
  time.setRoundingSteps(1);
  info = time.query(48000.0);
  EXPECT_EQ(info->samplePos, std::nextafter(position, 2.0 * position)) << "one step above, no more";
  EXPECT_GT(info->nanoSeconds, nanos);
  // Near 6e7 ns, neighbouring doubles are about 7e-9 apart, so this bound leaves room for a few
  // steps but not for a real move of the clock.
  EXPECT_LT(info->nanoSeconds - nanos, 1e-5);
  // 1100 + 100 = 1200, which leaves 400 to the end at 1600. The step above is only in the answer
  // and does not add up in the transport.
  time.advance(100, 48000.0);
  EXPECT_EQ(time.framesToLoopEnd(), 400) << "the transport itself stays on its frames";
}

TEST(AudioThreads, RunEveryBlockOfACycleOnceAndCyclesOneAfterAnother) {
  constexpr std::size_t kInstances = 16;
  AudioThreads threads(4);
  std::vector<std::atomic<int>> runs(kInstances);
  std::mutex mutex;
  std::set<std::thread::id> workers;
  for (int cycle = 1; cycle <= 50; ++cycle) {
    threads.runCycle(kInstances, [&](std::size_t index) {
      // A block of the next cycle never starts before every block of this one ended.
      EXPECT_EQ(runs[index].fetch_add(1) + 1, cycle) << "instance " << index;
      std::lock_guard lock(mutex);
      workers.insert(std::this_thread::get_id());
    });
    // The counts are complete as soon as `runCycle` returns, so it must wait for all blocks of its
    // cycle.
    for (std::size_t i = 0; i < kInstances; ++i) ASSERT_EQ(runs[i].load(), cycle) << "instance " << i;
  }
  // The thread that calls `runCycle` only waits; it takes no block itself.
  EXPECT_EQ(workers.count(std::this_thread::get_id()), 0u) << "blocks run on the audio threads";
}

// A host sets up each audio thread (its core, its priority) before the first cycle.
TEST(AudioThreads, EachThreadStartsWithItsOwnIndexBeforeItsFirstBlock) {
  constexpr std::size_t kThreads = 3;
  std::mutex mutex;
  std::condition_variable allStarted;
  std::map<std::thread::id, std::size_t> started;
  // The start function runs on the new thread, which is why it can note its own id. What it uses
  // is declared above `threads` and so is destroyed after it.
  AudioThreads threads(kThreads, [&](std::size_t index) {
    std::lock_guard lock(mutex);
    started[std::this_thread::get_id()] = index;
    if (started.size() == kThreads) allStarted.notify_all();
  });
  std::set<std::thread::id> ran;
  for (int cycle = 0; cycle < 20; ++cycle) {
    // Twice as many blocks as threads, though nothing promises that each thread gets one.
    threads.runCycle(2 * kThreads, [&](std::size_t) {
      std::lock_guard lock(mutex);
      EXPECT_TRUE(started.contains(std::this_thread::get_id())) << "a block before the thread's start";
      ran.insert(std::this_thread::get_id());
    });
  }
  // The lock is needed even after the last cycle, since a late thread may still be writing to
  // `started`.
  std::unique_lock lock(mutex);
  // A thread that took no block may still be on its way.
  ASSERT_TRUE(allStarted.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() == kThreads; }));
  std::set<std::size_t> indices;
  for (const auto& [thread, index] : started) indices.insert(index);
  // Three threads and three different indices: none is given twice or left out.
  EXPECT_EQ(indices, (std::set<std::size_t>{0, 1, 2}));
  EXPECT_LE(ran.size(), kThreads);
}

}  // namespace
