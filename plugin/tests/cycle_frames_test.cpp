// What the host processes per cycle, from the sizes of its calls, learnt once for all the
// instances of the module.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CycleFrames.h"
#include "CycleLearner.h"

namespace {

// One call; `wrap` where the host's loop wraps at its start or end.
struct CycleCall {
  CycleCall(int frames, bool wrap = false) : frames(frames), wrap(wrap) {}  // NOLINT: a table of sizes
  int frames;
  bool wrap;
};

// Instances of one host, told `announced`, the host answering `guess`; a cycle of each
// is a list of calls. An instance joins one block per cycle.
class CycleHost {
 public:
  CycleHost(int announced, int guess, std::size_t instances)
      : learner_(CycleLearner::Attach(announced, guess)), instances_(instances), frames_(instances) {
    for (std::size_t i = 0; i < instances; ++i) {
      instances_[i].reset(announced, learner_);
      frames_[i] = instances_[i].current();
    }
  }
  ~CycleHost() {
    for (std::size_t i = 0; i < instances_.size(); ++i) CycleLearner::Detach(learner_);
  }
  CycleHost(const CycleHost&) = delete;
  CycleHost& operator=(const CycleHost&) = delete;

  // One cycle: instance i makes the calls calls[i] (the last list for the rest).
  void Cycle(const std::vector<std::vector<CycleCall>>& calls) {
    for (std::size_t i = 0; i < instances_.size(); ++i) {
      const int before = frames_[i];
      frames_[i] = instances_[i].unitBlockAfter(joined_, frames_[i]);
      changes_ += frames_[i] != before;
      for (const CycleCall& call : calls[std::min(i, calls.size() - 1)]) {
        instances_[i].observe(call.frames, call.wrap, joined_);
      }
    }
    ++joined_;
  }
  void Cycles(int count, const std::vector<std::vector<CycleCall>>& calls) {
    for (int n = 0; n < count; ++n) Cycle(calls);
  }

  CycleLearner* learner() const { return learner_; }
  // The unit block of each instance.
  const std::vector<int>& frames() const { return frames_; }
  // Changes of the unit block, all instances together.
  int changes() const { return changes_; }

 private:
  CycleLearner* learner_;
  std::vector<CycleFrames> instances_;
  std::vector<int> frames_;
  std::uint32_t joined_ = 100;
  int changes_ = 0;
};

struct CycleCase {
  std::string name;
  int announced;
  int guess;
  std::vector<CycleCall> cycle;  // the calls of one cycle, repeated
  int cycles;
  int expected;                      // the unit block after them
  std::vector<CycleCall> then = {};  // a cycle after that
  int thenCycles = 0;
  int finally = 0;  // the unit block after those (0: as expected)
};

void PrintTo(const CycleCase& c, std::ostream* out) { *out << c.name; }

class CycleFramesTable : public testing::TestWithParam<CycleCase> {};

TEST_P(CycleFramesTable, FollowsTheCycleTheHostProcesses) {
  const CycleCase& c = GetParam();
  CycleHost host(c.announced, c.guess, 1);
  ASSERT_NE(host.learner(), nullptr);
  host.Cycles(c.cycles, {c.cycle});
  host.Cycle({{}});
  EXPECT_EQ(host.frames()[0], c.expected);
  // The unit block is learnt once, never back and forth.
  EXPECT_LE(host.changes(), 1);
  host.Cycles(c.thenCycles, {c.then});
  host.Cycle({{}});
  EXPECT_EQ(host.frames()[0], c.finally ? c.finally : c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, CycleFramesTable,
    testing::Values(CycleCase{"WholeCalls", 256, 0, {256}, 20, 256},
                    CycleCase{"LoopWrapFirst", 256, 0, {64, 192, 256, 256}, 10, 256},
                    CycleCase{"EverySplit", 256, 0, {100, 156}, 20, 256},
                    CycleCase{"VaryingSizes", 256, 0, {64, 200, 128, 256, 96}, 10, 256},
                    CycleCase{"ProcessesAQuarter", 1024, 0, {256}, 20, 256, {64, 192, 256}, 10},
                    CycleCase{"ProcessesAnEighthOfALargeBlock", 8192, 0, {1024}, 20, 1024},
                    CycleCase{"TooFewCyclesToTell", 1024, 0, {256}, 1, 1024},
                    // A single other cycle changes nothing; as many in a row as it takes to learn do.
                    CycleCase{"AQuarterThenOneLongerCycle", 1024, 0, {256}, 20, 256, {300}, 1},
                    CycleCase{"AQuarterThenOneSplitDifferently", 1024, 0, {256}, 20, 256, {100, 200}, 1},
                    CycleCase{"AQuarterThenLongerCyclesForGood", 1024, 0, {256}, 20, 256, {512}, 8, 1024},
                    // The host's answer is the first guess, kept while its cycles add up to it.
                    CycleCase{"AnswersWhatItProcesses", 1024, 256, {}, 0, 256, {256}, 20},
                    CycleCase{"AnswersACycleItSplits", 1024, 256, {128, 128}, 20, 256},
                    CycleCase{"AnswersLessThanItProcesses", 1024, 256, {1024}, 8, 1024},
                    // A loop shorter than the block cuts every cycle at its wraps: no cycle of the host.
                    CycleCase{"LoopShorterThanTheBlock",
                              256,
                              0,
                              {{100, true}, {100, true}, {56, true}, {44, true}, {100, true}, {100, true}, {12, true}},
                              20,
                              256,
                              {256},
                              20},
                    CycleCase{"LoopShorterThanTheBlockThenItsCycles",
                              1024,
                              0,
                              {{100, true}, {100, true}, {56, true}, {44, true}, {100, true}, {100, true}, {12, true}},
                              20,
                              1024,
                              {256},
                              20,
                              256}),
    [](const auto& info) { return info.param.name; });

TEST(CycleFramesTest, AHostThatMustKeepItsBlockNeverLearns) {
  CycleFrames cycle;
  cycle.reset(512, nullptr);
  for (int n = 0; n < 40; ++n) cycle.observe(64, false, static_cast<std::uint32_t>(n));
  EXPECT_EQ(cycle.current(), 512);
  EXPECT_EQ(cycle.unitBlockAfter(100, 512), 512);
}

TEST(CycleFramesTest, OneLongerCycleWhileLearningOnlyPutsLearningOff) {
  CycleHost host(1024, 0, 1);
  host.Cycles(4, {{256}});
  host.Cycle({{300}});
  host.Cycles(3 * CycleFrames::kCyclesToLearn, {{256}});
  host.Cycle({{}});
  EXPECT_EQ(host.frames()[0], 256);
  EXPECT_EQ(host.changes(), 1);
}

// The host's cycle is the same for every instance; one whose cycles the host splits in
// halves sees only their parts, whether it runs first or last.
class SplitInstance : public testing::TestWithParam<std::size_t> {};

TEST_P(SplitInstance, TakesTheCycleTheOthersSee) {
  const std::size_t split = GetParam();
  CycleHost host(1024, 0, 4);
  std::vector<std::vector<CycleCall>> calls(4, std::vector<CycleCall>{256});
  calls[split] = {128, 128};
  host.Cycles(20, calls);
  host.Cycle(calls);
  EXPECT_EQ(host.frames(), (std::vector<int>{256, 256, 256, 256}));
  EXPECT_EQ(host.changes(), 4) << "each instance changes once";
}

// Where the others' calls are of the size told, the halves are parts of it: no smaller size
// is learnt, which would play the others' replies at another delay.
TEST_P(SplitInstance, KeepsTheSizeToldWhereTheOthersCallsAreWhole) {
  const std::size_t split = GetParam();
  CycleHost host(256, 0, 4);
  std::vector<std::vector<CycleCall>> calls(4, std::vector<CycleCall>{256});
  calls[split] = {128, 128};
  host.Cycles(20, calls);
  host.Cycle(calls);
  EXPECT_EQ(host.frames(), (std::vector<int>{256, 256, 256, 256}));
  EXPECT_EQ(host.changes(), 0);
}

INSTANTIATE_TEST_SUITE_P(RunsFirstOrLast, SplitInstance, testing::Values(std::size_t{0}, std::size_t{3}));

TEST(CycleFramesTest, EveryInstanceChangesAtTheStartOfTheSameBlock) {
  CycleLearner* learner = CycleLearner::Attach(1024, 0);
  ASSERT_NE(learner, nullptr);
  CycleFrames first, last;
  first.reset(1024, learner);
  last.reset(1024, learner);
  // The last instance learns while it is still in block 41; the first already began 42.
  for (int n = 0; n < CycleFrames::kCyclesToLearn; ++n) last.observe(256, false, 41);
  EXPECT_EQ(learner->unitBlock().frames, 256);
  EXPECT_EQ(last.unitBlockAfter(41, 1024), 1024) << "block 42 is begun at the old size by all";
  EXPECT_EQ(first.unitBlockAfter(42, 1024), 256);
  EXPECT_EQ(last.unitBlockAfter(42, 1024), 256);
  CycleLearner::Detach(learner);
  CycleLearner::Detach(learner);
}

TEST(CycleLearnerTest, InstancesOfOneToldSizeAndAnswerShareWhatWasLearnt) {
  CycleLearner* one = CycleLearner::Attach(1024, 0);
  CycleLearner* other = CycleLearner::Attach(1024, 0);
  CycleLearner* answered = CycleLearner::Attach(1024, 256);
  CycleLearner* smaller = CycleLearner::Attach(512, 0);
  EXPECT_EQ(one, other);
  EXPECT_NE(one, answered);
  EXPECT_NE(one, smaller);
  EXPECT_EQ(answered->unitBlock().frames, 256);
  EXPECT_EQ(smaller->unitBlock().frames, 512);
  for (CycleLearner* learner : {one, other, answered, smaller}) CycleLearner::Detach(learner);
}

TEST(CycleLearnerTest, NothingLearntOutlivesTheLastInstance) {
  CycleLearner* learner = CycleLearner::Attach(1024, 0);
  ASSERT_NE(learner, nullptr);
  learner->offerLargest(256);
  ASSERT_TRUE(learner->learn(256, 7));
  CycleLearner::Detach(learner);
  CycleLearner* again = CycleLearner::Attach(1024, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->unitBlock().frames, 1024);
  EXPECT_FALSE(again->unitBlock().settled);
  CycleLearner::Detach(again);
}

TEST(CycleLearnerTest, ASettledLearnerStaysWithTheToldSize) {
  CycleLearner* learner = CycleLearner::Attach(1024, 256);
  ASSERT_NE(learner, nullptr);
  ASSERT_TRUE(learner->giveUp(9));
  EXPECT_EQ(learner->unitBlock().frames, 1024);
  EXPECT_EQ(learner->unitBlock().after, 10u);
  learner->offerLargest(256);
  EXPECT_FALSE(learner->learn(256, 20));
  EXPECT_FALSE(learner->giveUp(20));
  EXPECT_EQ(learner->unitBlock().frames, 1024);
  CycleLearner::Detach(learner);
}

struct GuessCase {
  std::string name;
  int announced;
  std::int64_t answered;
  int guess;
};

void PrintTo(const GuessCase& c, std::ostream* out) { *out << c.name; }

class GuessTable : public testing::TestWithParam<GuessCase> {};

TEST_P(GuessTable, TheHostsAnswerIsAGuessWhereItIsASmallerSizeAStreamCarries) {
  const GuessCase& c = GetParam();
  EXPECT_EQ(CycleLearner::GuessOf(c.announced, c.answered), c.guess);
}

INSTANTIATE_TEST_SUITE_P(Answers, GuessTable,
                         testing::Values(GuessCase{"Qtractor", 1024, 256, 256}, GuessCase{"TheToldSize", 1024, 1024, 0},
                                         GuessCase{"Larger", 1024, 2048, 0}, GuessCase{"Nothing", 1024, 0, 0},
                                         GuessCase{"Negative", 1024, -256, 0}, GuessCase{"TooFewFrames", 1024, 8, 0},
                                         GuessCase{"TheFewest", 1024, CycleLearner::kSmallestGuess,
                                                   CycleLearner::kSmallestGuess},
                                         GuessCase{"AnEighthOfALargeBlock", 8192, 1024, 1024},
                                         GuessCase{"ToldMoreThanStreams", 131072, 1024, 0}),
                         [](const auto& info) { return info.param.name; });

struct WrapCase {
  std::string name;
  double position;
  int frames;
  bool loop;
  bool wraps;
};

void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class WrapTable : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTable, ACallTouchesTheWrapWhereItStartsOrEndsAtTheLoopsEnds) {
  const WrapCase& c = GetParam();
  // A loop from 4800 to 4900 at 120 quarters a minute, 48 kHz: 24000 frames a quarter.
  VstTimeInfo time{};
  time.sampleRate = 48000.0;
  time.tempo = 120.0;
  time.samplePos = c.position;
  time.cycleStartPos = 4800.0 / 24000.0;
  time.cycleEndPos = 4900.0 / 24000.0;
  time.flags = kVstTempoValid | kVstCyclePosValid | (c.loop ? kVstTransportCycleActive : 0);
  EXPECT_EQ(CycleFrames::TouchesLoopWrap(time, c.frames), c.wraps);
}

INSTANTIATE_TEST_SUITE_P(Calls, WrapTable,
                         testing::Values(WrapCase{"StartsAtTheLoopStart", 4800.0, 100, true, true},
                                         WrapCase{"EndsAtTheLoopEnd", 4856.0, 44, true, true},
                                         WrapCase{"Inside", 4810.0, 50, true, false},
                                         WrapCase{"BeforeTheLoop", 0.0, 256, true, false},
                                         WrapCase{"NoLoopActive", 4800.0, 100, false, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
