/*
 * Drives plug-in instances block by block and compares what they put out with what their units
 * should have made of earlier input. A test starts units, adds streams to them, runs blocks and
 * then checks a range of them. Stream::Process files each block's input, output and latency under
 * the instance's block counter, and Stream::Expected looks the matching input up again from those
 * records. Units and streams are held by pointer, so the references handed out stay valid as more
 * are added.
 */
#include "StreamingHarness.h"

#include <atomic>
#include <cmath>

#include "testing/AllocateUnitAddress.h"

namespace e2e {

// The counter is shared by the whole process and starts at 1, so time runs on from one test to the
// next. Each block adds a millisecond of nanoseconds whatever its frames; the first one, at 256
// frames, stands at sample 256.
VstTimeInfo NextBlockTime(int frames) {
  static std::atomic<std::uint64_t> hostBlocks{0};
  const std::uint64_t block = ++hostBlocks;
  VstTimeInfo time{};
  time.samplePos = static_cast<double>(block) * frames;
  time.sampleRate = kSampleRate;
  time.nanoSeconds = static_cast<double>(block) * 1.0e6;
  // 120 beats a minute: a quarter note is half a second.
  time.ppqPos = time.samplePos / (kSampleRate / 2.0);
  time.tempo = 120.0;
  time.barStartPos = std::floor(time.ppqPos / 4.0) * 4.0;
  time.cycleStartPos = 8.0;
  time.cycleEndPos = 24.5;
  time.timeSigNumerator = 7;
  time.timeSigDenominator = 8;
  time.smpteOffset = static_cast<VstInt32>(block % 80);
  time.smpteFrameRate = 5;
  time.samplesToNextClock = -static_cast<VstInt32>(block % 1000);
  time.flags = kVstTransportPlaying | kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
               kVstCyclePosValid | kVstTimeSigValid | kVstSmpteValid;
  return time;
}

std::vector<float> InputBlock(unsigned stream, unsigned block, int frames) {
  std::vector<float> samples(2 * static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    // Below 2^20, so every value and its scaled copies stay exact.
    const unsigned key = ((stream & 0xfu) << 16) | ((block & 0xffu) << 8) | (static_cast<unsigned>(i) & 0xffu);
    // Stream, block and frame take 4, 8 and 8 bits of the key, so values are distinct within 16
    // streams, 256 blocks and 256 frames. Stream 1, block 2, frame 3 has the key 0x10203.
    samples[static_cast<std::size_t>(i)] = static_cast<float>(key) / 1048576.0f;
    // Lies above -0.75 and at most at -0.25 while the first channel is never negative, so swapped
    // channels show.
    samples[static_cast<std::size_t>(frames + i)] = -static_cast<float>(key) / 2097152.0f - 0.25f;
  }
  return samples;
}

std::uint32_t Stream::Process(const VstTimeInfo& blockTime, unsigned block, const VstEvents* events) {
  const int frames = instance->getBufferFrames();
  std::vector<float> input = InputBlock(id, block, frames);
  // Filled with ones, so that output the instance leaves untouched is not taken for silence.
  std::vector<float> output(input.size(), 1.0f);
  const bool wasPlayed = instance->ProcessBlock(blockTime, input.data(), input.data() + frames, output.data(),
                                                output.data() + frames, events);
  const std::uint32_t count = instance->getBufferCount();
  // Moved only now, since ProcessBlock reads the input through pointers into it.
  sent[count] = std::move(input);
  heard[count] = std::move(output);
  played[count] = wasPlayed;
  latency[count] = instance->getLatency();
  time[count] = blockTime;
  return count;
}

std::vector<float> Stream::Expected(std::uint32_t count) const {
  const std::size_t samples = 2 * static_cast<std::size_t>(instance->getBufferFrames());
  // At count 10 with latency 4 this is the input sent at 6. For a count below the latency the
  // unsigned difference wraps to a huge number that finds no input, which means silence.
  const auto input = sent.find(count - latency.at(count));
  if (input == sent.end()) return std::vector<float>(samples, 0.0f);
  std::vector<float> expected = input->second;
  for (float& sample : expected) sample *= unitGain;
  return expected;
}

// A failed start is reported but does not stop the test, and the unit is returned all the same.
// The gain is kept by the unit's address for AddStream.
simunit::SimUnit& StreamingHarness::StartUnit(float gain) {
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  config.streaming.gain = gain;
  config.streaming.recordLimit = 4096;
  units_.push_back(std::make_unique<simunit::SimUnit>(config));
  gains_[units_.back().get()] = gain;
  std::string why;
  EXPECT_TRUE(units_.back()->Start(&why)) << why;
  return *units_.back();
}

Stream& StreamingHarness::AddStream(simunit::SimUnit& unit, int channel, int frames) {
  auto stream = std::make_unique<Stream>();
  stream->instance = std::make_unique<StreamingTestInstance>(unit.AddressValue(), channel, frames);
  // Throws for a unit that StartUnit did not make, as only those have a gain on record.
  stream->unitGain = gains_.at(&unit);
  // The number of streams before this one, so the first is 0; InputBlock uses it to tell the
  // streams' audio apart.
  stream->id = static_cast<unsigned>(streams_.size());
  stream->instance->Register();
  streams_.push_back(std::move(stream));
  return *streams_.back();
}

std::uint32_t StreamingHarness::RunBlock(const std::vector<Stream*>& streams, LockStep wait, const VstEvents* events) {
  // Taken once for all the streams, with the first one's frame count, so the streams of one block
  // should have equal block sizes.
  const VstTimeInfo time = NextBlockTime(streams.empty() ? 0 : streams.front()->instance->getBufferFrames());
  const unsigned block = blocks_++;
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    // Only the first stream gets the events; the others run the same block without them.
    const std::uint32_t reached = streams[i]->Process(time, block, i == 0 ? events : nullptr);
    if (i > 0) {
      EXPECT_EQ(reached, count) << "the instances of one block disagree on its counter";
    }
    count = reached;
  }
  // Waits on every unit started, also one that none of the given streams plays to.
  if (wait == LockStep::Answered) WaitForUnits(count);
  return count;
}

// Passes no events, and returns 0 when asked for no blocks.
std::uint32_t StreamingHarness::RunBlocks(int count, const std::vector<Stream*>& streams, LockStep wait) {
  std::uint32_t last = 0;
  for (int i = 0; i < count; ++i) last = RunBlock(streams, wait);
  return last;
}

void StreamingHarness::WaitForUnits(std::uint32_t count) {
  for (const auto& unit : units_) {
    EXPECT_TRUE(unit->WaitAnswered(count, kWait)) << "unit " << unit->Address() << " did not answer request " << count;
  }
}

void StreamingHarness::ExpectHeard(const Stream& stream, std::uint32_t from, std::uint32_t to,
                                   const std::set<std::uint32_t>& silent) const {
  int failures = 0;
  // Both ends are included. Only blocks on record are visited, so a count the stream never reached
  // is not reported, and the check stops after five bad blocks to keep the output short.
  for (auto it = stream.heard.lower_bound(from); it != stream.heard.upper_bound(to) && failures < 5; ++it) {
    const std::uint32_t count = it->first;
    const std::vector<float> expected =
        silent.count(count) ? std::vector<float>(it->second.size(), 0.0f) : stream.Expected(count);
    if (it->second == expected) continue;
    ++failures;
    // Finds the first differing sample for the message. The index runs through both channels: with
    // 256 frames, sample 300 is frame 44 of the second.
    std::size_t at = 0;
    while (at < expected.size() && it->second[at] == expected[at]) ++at;
    ADD_FAILURE() << "stream " << stream.id << " block " << count << " (latency " << stream.latency.at(count)
                  << (silent.count(count) ? ", should be silent" : "") << "): sample " << at << " is " << it->second[at]
                  << ", expected " << expected[at];
  }
}

}  // namespace e2e
