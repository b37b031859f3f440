// What the host processes per cycle, from the sizes of its calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CycleFrames.h"

namespace {

struct CycleCase {
  std::string name;
  int announced;
  std::vector<int> cycle;  // the calls of one cycle, repeated
  int cycles;
  int expected;                // the unit block after them
  std::vector<int> then = {};  // calls after that
  int finally = 0;             // the unit block after those (0: as expected)
};

void PrintTo(const CycleCase& c, std::ostream* out) { *out << c.name; }

class CycleFramesTable : public testing::TestWithParam<CycleCase> {};

TEST_P(CycleFramesTable, FollowsTheCycleTheHostProcesses) {
  const CycleCase& c = GetParam();
  CycleFrames cycle;
  cycle.reset(c.announced, true);
  int changes = 0;
  int last = cycle.current();
  for (int n = 0; n < c.cycles; ++n) {
    for (int frames : c.cycle) {
      const int now = cycle.observe(frames);
      changes += now != last;
      last = now;
    }
  }
  EXPECT_EQ(last, c.expected);
  // The unit block is learnt once, never back and forth.
  EXPECT_LE(changes, 1);
  for (int frames : c.then) last = cycle.observe(frames);
  EXPECT_EQ(last, c.finally ? c.finally : c.expected);
}

INSTANTIATE_TEST_SUITE_P(Hosts, CycleFramesTable,
                         testing::Values(CycleCase{"WholeCalls", 256, {256}, 20, 256},
                                         CycleCase{"LoopWrapFirst", 256, {64, 192, 256, 256}, 10, 256},
                                         CycleCase{"EverySplit", 256, {100, 156}, 20, 256},
                                         CycleCase{"VaryingSizes", 256, {64, 200, 128, 256, 96}, 10, 256},
                                         CycleCase{"ProcessesAQuarter", 1024, {256}, 20, 256, {64, 192, 256}},
                                         CycleCase{"ProcessesAnEighthOfALargeBlock", 8192, {1024}, 20, 1024},
                                         CycleCase{"AQuarterSplitLater", 1024, {256}, 20, 256, {100, 200}, 1024},
                                         CycleCase{"AQuarterThenALargerCall", 1024, {256}, 20, 256, {512}, 1024},
                                         CycleCase{"TooFewCyclesToTell", 1024, {256}, 1, 1024}),
                         [](const auto& info) { return info.param.name; });

TEST(CycleFramesTest, AHostThatMustKeepItsBlockNeverLearns) {
  CycleFrames cycle;
  cycle.reset(512, false);
  for (int n = 0; n < 40; ++n) EXPECT_EQ(cycle.observe(64), 512);
}

}  // namespace
