// Which host block an instance's unit block belongs to, from what its cycle shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "BlockMembership.h"

namespace {

using QuorvinClient::BlockChoice;
using QuorvinClient::BlockStart;
using QuorvinClient::BlockUnderWay;

constexpr double kNaN = BlockStart::kUnknown;
// 256 frames at 48 kHz.
constexpr double kBlock = 256.0 / 48000.0;

struct MembershipCase {
  std::string name;
  std::uint32_t own;
  double advance, blockAdvance;  // the instance's transport move, the block's per block
  double elapsed, interval;      // steady clock, in blocks
  BlockChoice choice;
  std::uint32_t blocks = 0;
  bool hostTimeMarksBlocks = false;
  friend void PrintTo(const MembershipCase& c, std::ostream* os) { *os << c.name; }
};

class BlockMembership : public testing::TestWithParam<MembershipCase> {};

TEST_P(BlockMembership, TheCycleTellsTheBlock) {
  const MembershipCase& c = GetParam();
  BlockStart start;
  start.advance = c.advance;
  start.seconds = kBlock;
  start.now = 100.0;
  BlockUnderWay block{.counter = 100, .span = 1, .advance = c.blockAdvance};
  block.hostTimeMarksBlocks = c.hostTimeMarksBlocks;
  block.startedAt = start.now - c.elapsed * kBlock;
  block.interval = c.interval * kBlock;
  const QuorvinClient::BlockDecision decision = QuorvinClient::ChooseBlock(c.own, start, block);
  EXPECT_EQ(decision.choice, c.choice);
  EXPECT_EQ(decision.blocks, c.blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, BlockMembership,
    testing::Values(
        // Took part in the block under way: the next one, whatever else.
        MembershipCase{"AgainStartsTheNext", 100, 256, 256, 0.1, 1, BlockChoice::Start, 1},
        // The transport moved one block: the block under way, at any play rate or after a nudge.
        MembershipCase{"OneBlockJoins", 99, 256, 256, 0.1, 1, BlockChoice::Join, 1},
        MembershipCase{"TwiceTheSpeedJoins", 99, 512, 512, 0.1, 1, BlockChoice::Join, 1},
        MembershipCase{"NudgedWithTheOthersJoins", 99, 512, 512, 0.9, 1, BlockChoice::Join, 1},
        MembershipCase{"LoopWrapAlikeJoins", 99, -2368, -2368, 0.1, 1, BlockChoice::Join, 1},
        MembershipCase{"RoundingStepOffJoins", 99, 256.00000000001, 256, 0.1, 1, BlockChoice::Join, 1},
        // Another instance's call ran past its block's end and started the next: the one
        // before the block under way.
        MembershipCase{"AnotherRanPastTheBlockJoinsTheOneBefore", 98, 256, 256, 0, 1, BlockChoice::JoinPrevious, 1},
        // Two blocks since its last, run first or late: the next block, or the one under way.
        MembershipCase{"SkippedOneRunFirstStarts", 99, 512, 256, 1, 1, BlockChoice::Start, 2},
        MembershipCase{"SkippedOneAtTwiceTheSpeedStarts", 99, 1024, 512, 1, 1, BlockChoice::Start, 2},
        MembershipCase{"AwayFiftyBackLateJoins", 50, 50 * 256, 256, 0.2, 1, BlockChoice::Join, 50},
        MembershipCase{"AwayFiftyBackFirstStarts", 50, 51 * 256, 256, 1, 1, BlockChoice::Start, 51},
        // The transport tells nothing (stopped, unknown): a host in real time does.
        MembershipCase{"StoppedOneBehindIsLeftToTheCount", 99, 0, 0, 0.3, 1, BlockChoice::Undecided, 0},
        MembershipCase{"StoppedBackFromAwayEarlyJoins", 93, kNaN, kNaN, 0.2, 1, BlockChoice::Join, 0},
        MembershipCase{"StoppedBackFromAwayFirstStarts", 93, kNaN, kNaN, 0.9, 1, BlockChoice::Start, 0},
        // A host whose time marks its blocks says it; the clock may mislead after a late cycle.
        MembershipCase{"BackFromAwayTheHostsTimeTells", 93, kNaN, kNaN, 0.2, 1, BlockChoice::Undecided, 0, true},
        MembershipCase{"TransportBeforeTheHostsTime", 99, 256, 256, 0.1, 1, BlockChoice::Join, 1, true},
        // Faster than real time (an offline render), or slower (a host that waits for
        // something): the clock tells nothing; the caller counts heads.
        MembershipCase{"SlowerThanRealTimeUndecided", 99, 0, 0, 1, 2, BlockChoice::Undecided, 0},
        MembershipCase{"OfflineUndecided", 99, kNaN, kNaN, 0.05, 0.05, BlockChoice::Undecided, 0}),
    [](const auto& info) { return info.param.name; });

// A plug-in leaves the clock to be read where it decides: an instance the transport
// places costs no clock read, one back from away with the transport stopped does.
int clockReads = 0;
double CountedClock() {
  ++clockReads;
  return 100.0;
}

TEST(BlockMembershipClock, ReadOnlyWhereItDecides) {
  BlockStart start;
  start.seconds = kBlock;
  start.clock = CountedClock;
  BlockUnderWay block{.counter = 100, .span = 1, .advance = 256};
  block.startedAt = 100.0 - 0.9 * kBlock;
  block.interval = kBlock;

  clockReads = 0;
  start.advance = 256;
  EXPECT_EQ(QuorvinClient::ChooseBlock(99, start, block).choice, BlockChoice::Join);
  EXPECT_EQ(clockReads, 0);

  start.advance = kNaN;
  block.advance = kNaN;
  EXPECT_EQ(QuorvinClient::ChooseBlock(93, start, block).choice, BlockChoice::Start);
  EXPECT_EQ(clockReads, 1);
}

}  // namespace
