#pragma once
// A host for end-to-end streaming tests: simulated units on addresses of their own,
// plug-in instances streaming to them through the shared client library, and a
// record of what each instance sent and heard, block by block. Every block waits in
// lock-step for the units before the next one, so the host never outruns the replies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "StreamingTestInstance.h"
#include "codec/Datagrams.h"
#include "sim/SimUnit.h"
#include "testing/UnitTime.h"

namespace e2e {

// Only a safety net for waits on the units: a busy machine may take seconds.
inline constexpr std::chrono::milliseconds kWait{60000};
inline constexpr double kSampleRate = 48000.0;

// Time information for one host block; nanoseconds never go back within a process,
// so the shared block counter moves once per block.
VstTimeInfo NextBlockTime(int frames);
using simunit::AsUnitTime;

// Both channels of one input block, distinct for every stream, block and frame and
// exact in float: the first channel's frames, then the second's.
std::vector<float> InputBlock(unsigned stream, unsigned block, int frames);

// One instance with what it sent and heard, keyed by its block counter.
struct Stream {
  std::unique_ptr<StreamingTestInstance> instance;
  float unitGain = -1.0f;  // what its unit does to the audio
  unsigned id = 0;
  std::map<std::uint32_t, std::vector<float>> sent;
  std::map<std::uint32_t, std::vector<float>> heard;
  std::map<std::uint32_t, bool> played;
  std::map<std::uint32_t, std::uint32_t> latency;  // the latency each block played with
  std::map<std::uint32_t, VstTimeInfo> time;

  // Runs one block with fresh input and records it; returns the block counter.
  std::uint32_t Process(const VstTimeInfo& time, unsigned block, const VstEvents* events = nullptr);
  // What the instance should have heard at `count`: its unit's processing of the
  // input sent latency blocks earlier, or silence when there was none.
  std::vector<float> Expected(std::uint32_t count) const;
};

// Answered: wait until every unit has answered the block's request. None: the test
// waits itself (a stalled unit answers nothing).
enum class LockStep { Answered, None };

class StreamingHarness : public testing::Test {
 protected:
  // A unit on an address of this test's own that scales what it gets by gain.
  simunit::SimUnit& StartUnit(float gain = -1.0f);
  Stream& AddStream(simunit::SimUnit& unit, int channel, int frames);

  // One host block of the given streams, in that order, all with the same time
  // information, then the lock-step wait. Returns the block counter.
  std::uint32_t RunBlock(const std::vector<Stream*>& streams, LockStep wait = LockStep::Answered,
                         const VstEvents* events = nullptr);
  std::uint32_t RunBlocks(int count, const std::vector<Stream*>& streams, LockStep wait = LockStep::Answered);
  // Waits until every unit of the test has answered request `count`.
  void WaitForUnits(std::uint32_t count);

  // Checks every block the stream heard from `from` through `to`: its expected
  // audio, or silence for the blocks listed.
  void ExpectHeard(const Stream& stream, std::uint32_t from, std::uint32_t to,
                   const std::set<std::uint32_t>& silent = {}) const;

  std::vector<std::unique_ptr<simunit::SimUnit>> units_;
  std::vector<std::unique_ptr<Stream>> streams_;
  std::map<const simunit::SimUnit*, float> gains_;
  unsigned blocks_ = 0;
};

}  // namespace e2e
