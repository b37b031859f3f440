// The share of a unit's blocks its link carries in time, against a model of a link
// beyond this host: a queue that serves the blocks admitted at a rate of the test's
// choosing, each reply arriving once served. The host asks for a block every period and
// drains at the start of each; a block plays when its reply came by the latency.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "LinkPace.h"

namespace {

using Clock = LinkPace::Clock;
using std::chrono::microseconds;

// 256 frames at 48 kHz.
constexpr Clock::duration kPeriod = std::chrono::nanoseconds(5333333);
// The unit's own time and the way there and back when nothing queues.
constexpr Clock::duration kBase = microseconds(400);

struct Outcome {
  int blocks = 0;
  int played = 0;
  int shed = 0;
  double Lost() const { return blocks == 0 ? 0.0 : 1.0 - static_cast<double>(played) / blocks; }
  std::string Text() const {
    return std::to_string(blocks - played) + " of " + std::to_string(blocks) + " blocks silent, " +
           std::to_string(shed) + " shed";
  }
};

// A host playing in real time through a link whose share of the stream `carried(time)`
// says; `extra(block)` adds a delay of the unit's or the machine's own to a reply.
class ModelLink {
 public:
  ModelLink(LinkPace& pace, unsigned latency, std::uint32_t firstBlock = 1)
      : pace_(pace), latency_(latency), block_(firstBlock) {}

  std::function<double(Clock::duration)> carried = [](Clock::duration) { return 1.0; };
  std::function<Clock::duration(std::uint32_t)> extra = [](std::uint32_t) { return Clock::duration::zero(); };
  // Replies a block asks for (one per instance), and the delay of each of its own.
  std::uint32_t replies = 1;
  std::function<Clock::duration(std::uint32_t, std::uint32_t)> replyExtra = [this](std::uint32_t block, std::uint32_t) {
    return extra(block);
  };
  // Replies the unit's send buffer holds until the link took them, where it holds few: one
  // more is dropped, as a full buffer drops it, and each goes on the link alone. Zero: a
  // buffer that never fills, a block's replies leaving together.
  std::size_t unitBuffer = 0;
  // A block's replies go on the way one after another, each its own datagram, as they do;
  // otherwise together.
  bool repliesInTurn = false;
  bool rendering = false;
  // How far the host's clock moves between its blocks: a period, in real time.
  Clock::duration hostStep = kPeriod;

  // Runs `count` blocks.
  Outcome Run(int count) {
    Outcome outcome;
    for (int i = 0; i < count; ++i) Step(outcome);
    return outcome;
  }

  // The way's queue is shared with another unit's link (from the start).
  void ShareWayWith(ModelLink& other) { linkFree_ = other.linkFree_; }

  // Runs one block.
  void Step(Outcome& outcome) {
    const Clock::time_point now = start_ + elapsed_;
    Drain(now);
    // The block's reply asked `latency` blocks ago plays if it came.
    const std::uint32_t playing = block_ - latency_;
    ++outcome.blocks;
    // A block plays whole where every instance's reply came.
    if (std::count_if(answered_.begin(), answered_.end(), [playing](const Reply& reply) {
          return reply.block == playing;
        }) == static_cast<std::ptrdiff_t>(replies))
      ++outcome.played;
    if (pace_.Admit(block_, rendering)) {
      pace_.NoteRequest(block_, now, kPeriod, latency_, replies);
      const double share = std::max(carried(elapsed_), 0.01);
      const auto service = std::chrono::duration_cast<Clock::duration>(kPeriod / share);
      if (unitBuffer == 0 && !repliesInTurn) {
        *linkFree_ = std::max(*linkFree_, now) + service;
        for (std::uint32_t reply = 0; reply < replies; ++reply)
          inFlight_.push_back({block_, *linkFree_ + kBase + replyExtra(block_, reply)});
      } else {
        SendEachAlone(now, service / replies);
      }
    } else {
      ++outcome.shed;
    }
    elapsed_ += hostStep;
    ++block_;
  }

  Clock::duration Elapsed() const { return elapsed_; }

  // The host stalls for `stall`, then plays the blocks it missed back to back, as a host
  // does after a busy moment or an overrun.
  Outcome StallAndCatchUp(Clock::duration stall) {
    elapsed_ += stall;
    const Clock::duration step = hostStep;
    hostStep = Clock::duration::zero();
    const Outcome caughtUp = Run(static_cast<int>(stall / kPeriod));
    hostStep = step;
    return caughtUp;
  }

 private:
  struct Reply {
    std::uint32_t block;
    Clock::time_point arrived;
  };
  // The block's replies through the unit's small send buffer, one link time `each` apart.
  void SendEachAlone(Clock::time_point now, Clock::duration each) {
    while (!buffered_.empty() && buffered_.front() <= now) buffered_.pop_front();
    for (std::uint32_t reply = 0; reply < replies; ++reply) {
      if (unitBuffer > 0 && buffered_.size() >= unitBuffer) continue;
      *linkFree_ = std::max(*linkFree_, now) + each;
      if (unitBuffer > 0) buffered_.push_back(*linkFree_);
      inFlight_.push_back({block_, *linkFree_ + kBase + replyExtra(block_, reply)});
    }
  }

  // What arrived by `now`, in order of arrival, as the kernel stamped it.
  void Drain(Clock::time_point now) {
    std::stable_sort(inFlight_.begin(), inFlight_.end(),
                     [](const Reply& a, const Reply& b) { return a.arrived < b.arrived; });
    while (!inFlight_.empty() && inFlight_.front().arrived <= now) {
      pace_.NoteReply(inFlight_.front().block, inFlight_.front().arrived, block_);
      answered_.push_back(inFlight_.front());
      inFlight_.pop_front();
    }
    while (answered_.size() > 64 * replies) answered_.pop_front();
  }

  LinkPace& pace_;
  const unsigned latency_;
  std::uint32_t block_;
  const Clock::time_point start_ = Clock::time_point(std::chrono::hours(1));
  Clock::duration elapsed_{};
  // When the way is free again.
  std::shared_ptr<Clock::time_point> linkFree_ = std::make_shared<Clock::time_point>();
  std::deque<Reply> inFlight_;
  std::deque<Reply> answered_;
  // When each reply the unit's send buffer holds leaves it.
  std::deque<Clock::time_point> buffered_;
};

constexpr int kBlocksPerSecond = 188;

struct SlowLinkCase {
  const char* name;
  unsigned latency;
  double carried;
  // Silent blocks allowed once settled, beyond the share the link cannot carry.
  double mostBeyondShortfall;
  // Instances on the unit, each with its reply, in turn on the way.
  std::uint32_t replies = 1;
};

class LinkPaceSlowLink : public testing::TestWithParam<SlowLinkCase> {};

// A link slower than the stream costs about its shortfall, at any latency, and no more.
TEST_P(LinkPaceSlowLink, CostsAboutItsShortfall) {
  const SlowLinkCase& row = GetParam();
  LinkPace pace;
  ModelLink link(pace, row.latency);
  link.carried = [&](Clock::duration) { return row.carried; };
  link.replies = row.replies;
  link.repliesInTurn = row.replies > 1;
  link.Run(3 * kBlocksPerSecond);
  const Outcome settled = link.Run(10 * kBlocksPerSecond);
  const double shortfall = std::max(0.0, 1.0 - row.carried);
  EXPECT_LE(settled.Lost(), shortfall + row.mostBeyondShortfall) << settled.Text();
  EXPECT_GE(settled.Lost(), shortfall * 0.8) << settled.Text();
  if (row.carried >= 1.0) {
    EXPECT_EQ(settled.shed, 0) << settled.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LinkPaceSlowLink,
                         testing::Values(SlowLinkCase{"FastLink", 4, 1.5, 0.0},
                                         SlowLinkCase{"JustEnough", 4, 1.0, 0.01},
                                         SlowLinkCase{"OnePercentSlowLatency2", 2, 0.99, 0.02},
                                         // At latency 2 a block's way takes most of what the latency
                                         // leaves: the runs between blocks shed are short, the
                                         // share a little further below what the way carries.
                                         SlowLinkCase{"ThreePercentSlowLatency2", 2, 0.97, 0.045},
                                         SlowLinkCase{"ThreePercentSlowLatency4", 4, 0.97, 0.02},
                                         SlowLinkCase{"TenPercentSlowLatency2", 2, 0.9, 0.09},
                                         SlowLinkCase{"TenPercentSlowLatency4", 4, 0.9, 0.05},
                                         SlowLinkCase{"HalfTheStream", 4, 0.5, 0.08},
                                         // A block's replies one after another: its last comes a
                                         // block's time on the way after its first.
                                         SlowLinkCase{"ThreePercentSlowLatency2FourInstances", 2, 0.97, 0.045, 4},
                                         SlowLinkCase{"TenPercentSlowLatency2FourInstances", 2, 0.9, 0.09, 4},
                                         SlowLinkCase{"TenPercentSlowLatency4FourInstances", 4, 0.9, 0.05, 4}),
                         [](const testing::TestParamInfo<SlowLinkCase>& info) { return info.param.name; });

// Once the link carries the stream again, every block goes again within a few seconds.
TEST(LinkPace, RecoversWhenTheLinkDoes) {
  LinkPace pace;
  ModelLink link(pace, 4);
  const auto slowUntil = std::chrono::seconds(5);
  link.carried = [&](Clock::duration at) { return at < slowUntil ? 0.8 : 1.0; };
  const Outcome slow = link.Run(5 * kBlocksPerSecond);
  EXPECT_GT(slow.shed, 0);
  link.Run(5 * kBlocksPerSecond);
  const Outcome after = link.Run(2 * kBlocksPerSecond);
  EXPECT_EQ(after.shed, 0) << after.Text();
  EXPECT_EQ(after.played, after.blocks) << after.Text();
  EXPECT_DOUBLE_EQ(pace.Share(), 1.0);
}

struct UnitBufferCase {
  const char* name;
  unsigned latency;
  double carried;
  // The unit's send buffer, in replies, and the replies of a block (one per instance).
  std::size_t buffer;
  std::uint32_t replies;
  // Silent blocks allowed once settled, beyond the share the way cannot carry.
  double mostBeyondShortfall = 0.05;
};

class LinkPaceUnitBuffer : public testing::TestWithParam<UnitBufferCase> {};

// A way back slower than the replies whose queue is the unit's small send buffer: it
// drops what it cannot hold, so no queue grows beyond it, and the replies that still come
// are as far apart as their requests went, each block's last ones lost. Shedding lessens
// that loss by about what it sheds, never to nothing (the buffer overflows on a block's
// burst of replies): it is the way's fullness, not its own loss, and each block loses
// about the shortfall, never most blocks.
TEST_P(LinkPaceUnitBuffer, CostsAboutTheShortfall) {
  const UnitBufferCase& row = GetParam();
  LinkPace pace;
  ModelLink link(pace, row.latency);
  link.replies = row.replies;
  link.unitBuffer = row.buffer;
  link.carried = [&](Clock::duration) { return row.carried; };
  link.Run(3 * kBlocksPerSecond);
  const Outcome settled = link.Run(6 * kBlocksPerSecond);
  const double shortfall = std::max(0.0, 1.0 - row.carried);
  EXPECT_LE(settled.Lost(), shortfall + row.mostBeyondShortfall) << settled.Text();
  if (row.carried >= 1.0) {
    EXPECT_EQ(settled.shed, 0) << settled.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LinkPaceUnitBuffer,
                         testing::Values(UnitBufferCase{"ThreeBlocksTenPercentSlow", 4, 0.9, 48, 16},
                                         UnitBufferCase{"ThreeBlocksThreePercentSlow", 4, 0.97, 48, 16},
                                         // Runs of more than five blocks overflow a block and a
                                         // half: a sixth of the blocks shed at the least.
                                         UnitBufferCase{"OneAndAHalfBlocksTenPercentSlow", 4, 0.9, 24, 16, 0.08},
                                         UnitBufferCase{"SixBlocksTenPercentSlow", 8, 0.9, 96, 16},
                                         UnitBufferCase{"ThreeBlocksFastLink", 4, 1.2, 48, 16}),
                         [](const testing::TestParamInfo<UnitBufferCase>& info) { return info.param.name; });

struct UnevenCase {
  const char* name;
  // A reply's own delay beyond the way's, by block.
  std::function<Clock::duration(std::uint32_t)> extra;
  unsigned latency = 2;
};

class LinkPaceUneven : public testing::TestWithParam<UnevenCase> {};

// A unit or a machine late now and then, even most of the time by a little, or all the
// time by the same, is no queue on the way: nothing is shed.
TEST_P(LinkPaceUneven, ShedsNothingOnAFastLink) {
  LinkPace pace;
  ModelLink link(pace, GetParam().latency);
  link.extra = GetParam().extra;
  const Outcome outcome = link.Run(10 * kBlocksPerSecond);
  EXPECT_EQ(outcome.shed, 0) << outcome.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LinkPaceUneven,
    testing::Values(UnevenCase{"LateEveryFifthReply",
                               [](std::uint32_t block) { return microseconds(block % 5 == 0 ? 9000 : 0); }},
                    UnevenCase{"LateMostRepliesByAPeriod",
                               [](std::uint32_t block) { return microseconds(block % 16 == 0 ? 0 : 5000); }},
                    // Everything asked during it comes at its end.
                    UnevenCase{"AStallOfAQuarterSecond",
                               [](std::uint32_t block) {
                                 return block >= 400 && block < 447 ? (447 - block) * kPeriod : kPeriod * 0;
                               }},
                    UnevenCase{"AStallEverySecond",
                               [](std::uint32_t block) {
                                 const std::uint32_t into = block % 188;
                                 return into < 56 ? (56 - into) * kPeriod : kPeriod * 0;
                               }},
                    UnevenCase{"AUnitThatTakesMostOfTheLatency", [](std::uint32_t) { return microseconds(9000); }},
                    // A way that loses a reply now and then, queue or not.
                    UnevenCase{"LosesOneReplyInThirty",
                               [](std::uint32_t block) { return block % 30 == 0 ? kPeriod * 100000 : kPeriod * 0; }},
                    // The wall clock the arrivals are stamped on set a second forth under one reply,
                    // which then seems to come before its request, on a way losing one in fifty.
                    UnevenCase{"AWallClockSetWithLoss",
                               [](std::uint32_t block) {
                                 if (block == 500) return -Clock::duration(std::chrono::seconds(1));
                                 return block % 50 == 0 ? kPeriod * 100000 : kPeriod * 0;
                               }},
                    // Replies late by up to 8 ms at random, well within the latency, and one in fifty lost.
                    UnevenCase{"JitterAndLoss",
                               [](std::uint32_t block) {
                                 const std::uint32_t mixed = block * 2654435761u;
                                 return block % 50 == 0 ? kPeriod * 100000 : microseconds((mixed >> 16) % 8000);
                               },
                               8},
                    // Every reply a little late, by a different amount, and every seventh by more than a period.
                    UnevenCase{"AMachineBusyAllTheTime",
                               [](std::uint32_t block) {
                                 const std::uint32_t mixed = block * 2654435761u;
                                 return microseconds((mixed >> 20) % 700 + (block % 7 == 0 ? 7000 : 0));
                               }}),
    [](const testing::TestParamInfo<UnevenCase>& info) { return info.param.name; });

// Four instances' replies, each late by up to 8 ms at random, well within the latency, and
// each lost one time in fifty: no queue stands on the way, and nothing is shed.
TEST(LinkPace, JitterWithLossOnEveryReplyShedsNothing) {
  LinkPace pace;
  ModelLink link(pace, 8);
  link.replies = 4;
  link.replyExtra = [](std::uint32_t block, std::uint32_t reply) {
    const std::uint32_t mixed = (block * 4 + reply) * 2654435761u;
    return (mixed >> 8) % 50 == 0 ? kPeriod * 100000 : microseconds((mixed >> 16) % 8000);
  };
  const Outcome outcome = link.Run(16 * kBlocksPerSecond);
  EXPECT_EQ(outcome.shed, 0) << outcome.Text();
}

// A render waits for its replies, so its link paces it: nothing is shed while it waits.
TEST(LinkPace, ShedsNothingWhileARenderWaits) {
  LinkPace pace;
  ModelLink link(pace, 4);
  link.carried = [](Clock::duration) { return 0.5; };
  link.rendering = true;
  EXPECT_EQ(link.Run(5 * kBlocksPerSecond).shed, 0);
  EXPECT_DOUBLE_EQ(pace.Share(), 1.0);
}

// A host running ahead of real time without waiting (catching up, or a render its
// plug-in does not know for one) asks faster than any unit answers: its replies come
// later and later, and too late to play, but no way is slow, and nothing is shed. Back
// in real time, every block plays.
TEST(LinkPace, ShedsNothingWhileTheHostRunsAhead) {
  LinkPace pace;
  ModelLink link(pace, 4);
  link.carried = [](Clock::duration) { return 1.5; };
  link.hostStep = kPeriod / 4;
  link.Run(4 * kBlocksPerSecond);
  // What queued meanwhile drains at half a stream.
  link.hostStep = kPeriod;
  link.Run(6 * kBlocksPerSecond);
  const Outcome after = link.Run(kBlocksPerSecond);
  EXPECT_EQ(pace.Shed(), 0u);
  EXPECT_EQ(after.played, after.blocks) << after.Text();
}

// A host that stalls on a link a tenth too slow and then catches up queues the blocks it
// missed on the way at once: their replies come far too late, and so do those of every
// block behind them until the queue drains. The blocks in the stall are lost whatever is
// done; the queue is drained within a few intervals, not left to drain at the share's
// margin for most of a second.
TEST(LinkPace, AStallOnASlowLinkCostsLittleMoreThanTheStall) {
  LinkPace pace;
  ModelLink link(pace, 4);
  link.carried = [](Clock::duration) { return 0.9; };
  link.Run(3 * kBlocksPerSecond);
  const Outcome before = link.Run(2 * kBlocksPerSecond);
  const Outcome stalled = link.StallAndCatchUp(std::chrono::milliseconds(70));
  const Outcome after = link.Run(2 * kBlocksPerSecond);
  // Beyond the shortfall, about the blocks the stall held up and three intervals' more.
  const int beyondShortfall = (after.blocks - after.played) - (before.blocks - before.played);
  EXPECT_LE(beyondShortfall, stalled.blocks + 3 * 19)
      << "before: " << before.Text() << "; the stall: " << stalled.Text() << "; after: " << after.Text();
  const Outcome settled = link.Run(2 * kBlocksPerSecond);
  EXPECT_LE(settled.Lost(), 0.15) << settled.Text();
}

// A machine that holds the unit up for a moment makes a few replies come slower and
// slower, until a block plays without its reply: the few replies of that short spell say
// nothing of what the way carries. The moment costs its own blocks, not a share dropped
// to what those replies seemed to say and grown back slowly, wherever in an interval it
// falls.
TEST(LinkPace, AMomentOfABusyMachineCostsItsOwnBlocks) {
  for (std::uint32_t into = 0; into < 20; ++into) {
    LinkPace pace;
    ModelLink link(pace, 4);
    const std::uint32_t heldFrom = 3 * kBlocksPerSecond + into;
    link.extra = [heldFrom](std::uint32_t block) {
      return block >= heldFrom && block < heldFrom + 12 ? (block - heldFrom) * kPeriod / 2 : Clock::duration::zero();
    };
    link.Run(3 * kBlocksPerSecond);
    const Outcome after = link.Run(3 * kBlocksPerSecond);
    EXPECT_LE(after.blocks - after.played, 12) << "held up from block " << heldFrom << ": " << after.Text();
  }
}

// Across the counter's wrap the requests and replies still pair up.
TEST(LinkPace, HoldsAcrossTheCountersWrap) {
  LinkPace pace;
  ModelLink link(pace, 4, 0xFFFFFFFFu - 2 * kBlocksPerSecond);
  link.carried = [](Clock::duration) { return 0.9; };
  link.Run(3 * kBlocksPerSecond);
  const Outcome settled = link.Run(6 * kBlocksPerSecond);
  EXPECT_LE(settled.Lost(), 0.15) << settled.Text();
  EXPECT_GT(settled.shed, 0);
}

// Every instance on the unit follows one decision a block, whichever datagram asks first,
// also for a block whose request goes after the next block's audio.
TEST(LinkPace, ABlockIsDecidedOnce) {
  LinkPace pace;
  ModelLink link(pace, 4);
  link.carried = [](Clock::duration) { return 0.7; };
  link.Run(4 * kBlocksPerSecond);
  ASSERT_LT(pace.Share(), 1.0);
  int differed = 0;
  for (std::uint32_t block = 100000; block < 100200; ++block) {
    const bool first = pace.Admit(block, false);
    ASSERT_TRUE(pace.Decided(block));
    if (block > 100000) {
      ASSERT_TRUE(pace.Decided(block - 1));
      differed += pace.Admitted(block - 1) != pace.Admitted(block) ? 1 : 0;
    }
    EXPECT_EQ(pace.Admitted(block), first);
  }
  EXPECT_GT(differed, 0) << "no block was shed";
}

// Two units on one way too slow for both: each loses about the same share, as instances
// of one unit do.
TEST(LinkPace, TwoUnitsOnOneSlowWayLoseAboutTheSameShare) {
  for (double carried : {0.9, 0.8, 0.6}) {
    LinkPace first, second;
    ModelLink a(first, 8), b(second, 8);
    b.ShareWayWith(a);
    // The way carries `carried` of each unit's stream.
    a.carried = b.carried = [carried](Clock::duration) { return 2.0 * carried; };
    Outcome settledA, settledB, ignored;
    for (int i = 0; i < 3 * kBlocksPerSecond; ++i) {
      a.Step(ignored);
      b.Step(ignored);
    }
    for (int i = 0; i < 10 * kBlocksPerSecond; ++i) {
      a.Step(settledA);
      b.Step(settledB);
    }
    EXPECT_NEAR(settledA.Lost(), settledB.Lost(), 0.05) << settledA.Text() << " against " << settledB.Text();
  }
}

// A reply to a block never asked for (shed, forged, from before a restart) moves nothing.
TEST(LinkPace, RepliesNeverAskedForAreIgnored) {
  LinkPace pace;
  ModelLink link(pace, 4);
  link.Run(kBlocksPerSecond);
  const Clock::time_point late = Clock::time_point(std::chrono::hours(2));
  for (std::uint32_t i = 0; i < 2000; ++i) {
    pace.NoteReply(0x80000000u + i, late + i * kPeriod, 0x80000000u + i);
    pace.NoteReply(i % 2 == 0 ? 0xFFFFF000u : 600u, late + i * kPeriod, 2000u);
  }
  link.Run(kBlocksPerSecond);
  EXPECT_DOUBLE_EQ(pace.Share(), 1.0);
  EXPECT_EQ(pace.Shed(), 0u);
}

}  // namespace
