// Streaming end to end when the unit or the network misbehaves: error datagrams,
// lost, late, repeated and malformed replies, a stalled unit and a backlog of old
// replies. Whatever arrives, an instance plays its own audio or silence, never
// anything else, and plays again once the replies are back.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <set>
#include <thread>

#include "QuorvinClient.h"
#include "StreamingHarness.h"

namespace e2e {
namespace {

using simunit::FaultKind;
using simunit::FaultRule;

constexpr int kStreamFaultFrames = 256;
constexpr std::uint32_t kStreamFaultLatency = 8;

std::set<std::uint32_t> Range(std::uint32_t from, std::uint32_t to) {
  std::set<std::uint32_t> blocks;
  for (std::uint32_t count = from; count <= to; ++count) blocks.insert(count);
  return blocks;
}

// Every block from `from` through `to` played, except those listed.
void ExpectPlayedExcept(const Stream& stream, std::uint32_t from, std::uint32_t to,
                        const std::set<std::uint32_t>& missed = {}) {
  int failures = 0;
  for (std::uint32_t count = from; count <= to && failures < 5; ++count) {
    if (stream.played.at(count) == (missed.count(count) == 0)) continue;
    ++failures;
    ADD_FAILURE() << "stream " << stream.id << (stream.played.at(count) ? " played" : " missed") << " block " << count;
  }
}

struct UnitErrorCase {
  const char* name;
  std::int32_t code;
  bool bufferSize;
  bool sampleRate;
  bool errorFirst;  // sent ahead of the block's audio
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const UnitErrorCase& c, std::ostream* out) { *out << c.name; }

class UnitErrorsEndToEnd : public StreamingHarness, public testing::WithParamInterface<UnitErrorCase> {};

TEST_P(UnitErrorsEndToEnd, ReachOnlyTheInstancesOfTheSendingUnit) {
  const UnitErrorCase& c = GetParam();
  simunit::SimUnit& failing = StartUnit();
  simunit::SimUnit& other = StartUnit();
  Stream& hit = AddStream(failing, 4, kStreamFaultFrames);
  Stream& spared = AddStream(other, 4, kStreamFaultFrames);
  const std::vector<Stream*> both{&hit, &spared};

  const std::uint32_t first = RunBlock(both);
  const std::uint32_t errorBlock = RunBlocks(19, both) + 1;
  failing.Streaming().AddFault(
      {.kind = FaultKind::Error, .sequence = errorBlock, .amount = c.code, .errorBeforeAudio = c.errorFirst});
  RunBlock(both);
  // The error and the block's audio are drained before the next block goes out: that
  // block's own answer would clear the flags again. Loopback may hand them over a moment
  // after the unit sent them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    QuorvinClient::ReceiveAudio();
  } while ((hit.instance->getBufferSizeMismatch() != c.bufferSize ||
            hit.instance->getSampleRateMismatch() != c.sampleRate) &&
           std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(hit.instance->getBufferSizeMismatch(), c.bufferSize);
  EXPECT_EQ(hit.instance->getSampleRateMismatch(), c.sampleRate);
  EXPECT_FALSE(spared.instance->getBufferSizeMismatch());
  EXPECT_FALSE(spared.instance->getSampleRateMismatch());
  // Audio from the unit clears them again: the block after next drains the next one's.
  RunBlocks(2, both);
  EXPECT_FALSE(hit.instance->getBufferSizeMismatch());
  EXPECT_FALSE(hit.instance->getSampleRateMismatch());

  // An unknown code ends a drain, but the audio behind it is read by the next one.
  const std::uint32_t last = RunBlocks(12, both);
  for (const Stream* stream : both) {
    ExpectHeard(*stream, first, last);
    ExpectPlayedExcept(*stream, first + kStreamFaultLatency, last);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, UnitErrorsEndToEnd,
                         testing::Values(UnitErrorCase{"BufferSize", 1, true, false, false},
                                         UnitErrorCase{"SampleRate", 2, false, true, false},
                                         UnitErrorCase{"Both", 3, true, true, false},
                                         UnitErrorCase{"UnknownAheadOfAudio", 4, false, false, true}),
                         [](const testing::TestParamInfo<UnitErrorCase>& info) { return info.param.name; });

// What the block that plays the faulty reply gives.
enum class Heard { Audio, Missed, Silence };

struct ReplyFaultCase {
  const char* name;
  FaultKind kind;
  int amount;
  Heard heard;
  bool dropoutFlag;  // the library's dropout flag afterwards
};

void PrintTo(const ReplyFaultCase& c, std::ostream* out) { *out << c.name; }

class ReplyFaults : public StreamingHarness, public testing::WithParamInterface<ReplyFaultCase> {};

TEST_P(ReplyFaults, CostAtMostTheirOwnBlockAndNeverPlayWrongAudio) {
  const ReplyFaultCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  Stream& stream = AddStream(unit, 3, kStreamFaultFrames);

  const std::uint32_t first = RunBlock({&stream});
  const std::uint32_t faultyRequest = RunBlocks(19, {&stream}) + 1;
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
  unit.Streaming().AddFault({.kind = c.kind, .sequence = faultyRequest, .amount = c.amount});
  const std::uint32_t last = RunBlocks(static_cast<int>(kStreamFaultLatency) + 12, {&stream});

  const std::uint32_t faultyBlock = faultyRequest + kStreamFaultLatency;
  const std::set<std::uint32_t> faulty{faultyBlock};
  ExpectHeard(stream, first, last, c.heard == Heard::Audio ? std::set<std::uint32_t>{} : faulty);
  ExpectPlayedExcept(stream, first + kStreamFaultLatency, last,
                     c.heard == Heard::Missed ? faulty : std::set<std::uint32_t>{});
  EXPECT_EQ(QuorvinClient::AudioDropouts(), c.dropoutFlag);
}

// Replies are 116 + 8 x 256 = 2164 bytes.
INSTANTIATE_TEST_SUITE_P(
    Faults, ReplyFaults,
    testing::Values(ReplyFaultCase{"Dropped", FaultKind::Drop, 0, Heard::Missed, false},
                    ReplyFaultCase{"LateWithinLatency", FaultKind::Delay, 6, Heard::Audio, false},
                    ReplyFaultCase{"LateBeyondLatency", FaultKind::Delay, 8, Heard::Missed, false},
                    ReplyFaultCase{"Duplicated", FaultKind::Duplicate, 0, Heard::Audio, true},
                    ReplyFaultCase{"Reordered", FaultKind::Reorder, 0, Heard::Audio, false},
                    ReplyFaultCase{"LastByteCut", FaultKind::Truncate, 1, Heard::Missed, false},
                    ReplyFaultCase{"CutInsideSamples", FaultKind::Truncate, 1000, Heard::Missed, false},
                    ReplyFaultCase{"CutInsideHeader", FaultKind::Truncate, 2100, Heard::Missed, false},
                    ReplyFaultCase{"ClaimsOneFrameMore", FaultKind::OverClaim, 1, Heard::Missed, false},
                    ReplyFaultCase{"ClaimsBeyondAnyBuffer", FaultKind::OverClaim, 65535 - kStreamFaultFrames,
                                   Heard::Missed, false},
                    ReplyFaultCase{"OneByteDatagramAhead", FaultKind::OneByte, 0, Heard::Audio, false},
                    ReplyFaultCase{"FewerFrames", FaultKind::WrongFrames, 128, Heard::Silence, false},
                    ReplyFaultCase{"MoreFrames", FaultKind::WrongFrames, 512, Heard::Silence, false},
                    // A bit flipped in the sequence, as a link may deliver it: the reply
                    // is drained one block after its request, the counter one block on.
                    ReplyFaultCase{"NumberedAheadWithinTheRing", FaultKind::Renumber, 4, Heard::Missed, false},
                    ReplyFaultCase{"NumberedFarAhead", FaultKind::Renumber, 1 << 20, Heard::Missed, false},
                    ReplyFaultCase{"NumberedForABlockPlayed", FaultKind::Renumber, -9, Heard::Missed, false},
                    ReplyFaultCase{"NumberedFarBehind", FaultKind::Renumber, -(1 << 20), Heard::Missed, false}),
    [](const testing::TestParamInfo<ReplyFaultCase>& info) { return info.param.name; });

class StreamingFaults : public StreamingHarness {};

template <typename Condition>
bool WaitUntil(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(StreamingFaults, StalledUnitLeavesSilenceThenPlaysAgain) {
  simunit::SimUnit& unit = StartUnit();
  Stream& stream = AddStream(unit, 0, kStreamFaultFrames);
  const std::uint32_t first = RunBlock({&stream});
  const std::uint32_t stalledFrom = RunBlocks(19, {&stream}) + 1;

  // Longer than the receive ring reaches back.
  constexpr int kStalledBlocks = 20;
  unit.Streaming().Stall();
  for (int i = 1; i <= kStalledBlocks; ++i) {
    RunBlock({&stream}, LockStep::None);
    ASSERT_TRUE(WaitUntil([&] { return unit.Streaming().Recording().Counters().unanswered >= std::uint64_t(i); }));
  }
  unit.Streaming().Release();
  const std::uint32_t last = RunBlocks(30, {&stream});

  const std::uint32_t stalledTo = stalledFrom + kStalledBlocks - 1;
  const std::set<std::uint32_t> silent = Range(stalledFrom + kStreamFaultLatency, stalledTo + kStreamFaultLatency);
  ExpectHeard(stream, first, last, silent);
  ExpectPlayedExcept(stream, first + kStreamFaultLatency, last, silent);
}

TEST_F(StreamingFaults, BacklogOfOldRepliesIsDrainedAndAudioReturns) {
  simunit::SimUnit& unit = StartUnit();
  Stream& stream = AddStream(unit, 0, kStreamFaultFrames);
  const std::uint32_t first = RunBlock({&stream});
  const std::uint32_t heldFrom = RunBlocks(19, {&stream}) + 1;

  // The unit sits on its replies for longer than the ring reaches back, then sends
  // them all at once behind its answer to request `release`: the oldest are stale
  // by the time they arrive.
  constexpr std::uint32_t kHeld = 24;
  const std::uint32_t release = heldFrom + kHeld;
  for (std::uint32_t k = 0; k < kHeld; ++k)
    unit.Streaming().AddFault(
        {.kind = FaultKind::Delay, .sequence = heldFrom + k, .amount = static_cast<int>(kHeld - k)});
  const std::uint32_t last = RunBlocks(static_cast<int>(kHeld) + 40, {&stream});
  EXPECT_EQ(unit.Streaming().Recording().Counters().delayed, kHeld);

  // Nothing held can be heard before the burst is drained; within a couple of
  // blocks after it every block plays again and keeps playing. A drain that gave up
  // at the first stale reply would leave the backlog in place for good.
  constexpr std::uint32_t kGrace = 2;
  const std::set<std::uint32_t> silent = Range(heldFrom + kStreamFaultLatency, release);
  ExpectHeard(stream, first, release, silent);
  ExpectPlayedExcept(stream, first + kStreamFaultLatency, release, silent);
  for (std::uint32_t count = release + 1; count <= release + kGrace; ++count)
    if (stream.played.at(count)) ExpectHeard(stream, count, count);
  ExpectHeard(stream, release + kGrace + 1, last);
  ExpectPlayedExcept(stream, release + kGrace + 1, last);
}

}  // namespace
}  // namespace e2e
