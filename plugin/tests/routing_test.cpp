// Parameter mappings and routing bytes of both builds, and the parameters as the
// effect answers them.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>

#include "Routing.h"
#include "TestHost.h"

namespace {

// Routing and target are zero-based: routing 0 to 15 are the channels, 16 is the first bus, 18 the
// master and 19 the entire output, as DisplayTexts spells out.
struct ByteCase {
  const QuorvinBuildTraits* build;
  int routing;
  int target;
  int byte;
};

TEST(RoutingTest, RoutingByteTable) {
  // Except for routing 19, the bytes fit target * 32 plus a low part: routing 16 with target 2
  // gives 64 + 16 = 80, and routing 18 has low part 31, so target 4 gives 128 + 31 = 159. Routing
  // 19 is 255 in both builds. Target 0 counts as 1 in the effect row for routing 3 (32 + 3 = 35)
  // and in the instrument rows for 16 and 18, while instrument routing 5 stays at plain 5.
  const ByteCase cases[] = {
      {&kEffectBuild, 3, 1, 35},       {&kEffectBuild, 18, 4, 159},    {&kEffectBuild, 3, 0, 35},
      {&kEffectBuild, 19, 3, 255},     {&kEffectBuild, 16, 2, 80},     {&kEffectBuild, 0, 4, 128},
      {&kInstrumentBuild, 5, 0, 5},    {&kInstrumentBuild, 18, 0, 63}, {&kInstrumentBuild, 16, 0, 48},
      {&kInstrumentBuild, 19, 0, 255}, {&kInstrumentBuild, 15, 2, 79},
  };
  for (const ByteCase& c : cases) {
    EXPECT_EQ(RoutingByte(*c.build, c.routing, c.target), c.byte)
        << c.build->effectName << " routing " << c.routing << " target " << c.target;
  }
}

// One host value goes through both conversions, so a row pins where the routing steps and the
// target steps fall for the same input.
struct ParameterCase {
  const QuorvinBuildTraits* build;
  float value;
  int routing;
  int target;
};

TEST(RoutingTest, ParameterValueTable) {
  // The effect build has 19 routing steps and 4 target steps, the instrument build 20 and 5, and
  // fractions are cut off. Effect 0.999 gives 18.98, so routing 18, but 3.996, so target 3; only
  // the full 1.0 reaches target 4. Effect targets start at 1, so 0.1 (0.4 of a step) still gives
  // 1, while the instrument build gives 0. Values below 0 or above 1 end at the first or last
  // step.
  const ParameterCase cases[] = {
      {&kEffectBuild, 1.0f, 18, 4},    {&kEffectBuild, 0.999f, 18, 3},   {&kEffectBuild, 0.0f, 0, 1},
      {&kEffectBuild, -0.5f, 0, 1},    {&kEffectBuild, 0.1f, 1, 1},      {&kEffectBuild, 0.5f, 9, 2},
      {&kEffectBuild, 7.0f, 18, 4},    {&kInstrumentBuild, 1.0f, 19, 4}, {&kInstrumentBuild, 0.96f, 19, 4},
      {&kInstrumentBuild, 0.1f, 2, 0}, {&kInstrumentBuild, -1.0f, 0, 0}, {&kInstrumentBuild, 0.0f, 0, 0},
  };
  for (const ParameterCase& c : cases) {
    EXPECT_EQ(RoutingFromParameter(*c.build, c.value), c.routing) << c.build->effectName << " " << c.value;
    EXPECT_EQ(TargetFromParameter(*c.build, c.value), c.target) << c.build->effectName << " " << c.value;
  }
  // The way back returns the middle of a step, so float rounding cannot tip it into a neighbour:
  // 3.5 / 19 times 19 is about 3.5, which cuts to 3 again.
  EXPECT_FLOAT_EQ(ParameterFromRouting(kEffectBuild, 3), 3.5f / 19);
  EXPECT_FLOAT_EQ(ParameterFromTarget(kEffectBuild, 1), 1.5f / 4);
  EXPECT_FLOAT_EQ(ParameterFromRouting(kInstrumentBuild, 19), 19.5f / 20);
  EXPECT_FLOAT_EQ(ParameterFromTarget(kInstrumentBuild, 0), 0.5f / 5);
}

TEST(RoutingTest, DisplayTexts) {
  EXPECT_STREQ(RoutingText(0), "Chan  1");
  EXPECT_STREQ(RoutingText(8), "Chan  9");
  EXPECT_STREQ(RoutingText(15), "Chan 16");
  EXPECT_STREQ(RoutingText(16), "Fx Bus 1");
  EXPECT_STREQ(RoutingText(18), "Master");
  EXPECT_STREQ(RoutingText(19), "Entire");
  // 20 is the first routing past the names, and 5 the first such target below. Callers have to
  // expect null there.
  EXPECT_EQ(RoutingText(20), nullptr);
  EXPECT_STREQ(TargetText(0), "Source");
  EXPECT_STREQ(TargetText(4), "Mix");
  EXPECT_EQ(TargetText(5), nullptr);
}

// The preset text comes back when the plug-in writes nothing, which tells a display left alone
// from one that was set to an empty text.
std::string Display(Quorvin& plugin, int index) {
  char text[64] = "untouched";
  plugin.getParameterDisplay(index, text);
  return text;
}

std::string Name(Quorvin& plugin, int index) {
  char text[64] = "untouched";
  plugin.getParameterName(index, text);
  return text;
}

// The parameters are set on the thread that made the plug-in, so the working record follows at
// once, without runDeferredWork().
TEST(RoutingTest, EffectParametersChangeTheWorkingRecord) {
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(Name(*plugin, 0), "Send Data to");
  EXPECT_EQ(Name(*plugin, 1), "MIDI controls");
  EXPECT_EQ(Name(*plugin, 2), "Audio");
  EXPECT_EQ(Name(*plugin, 3), "untouched");

  plugin->setParameter(0, 1.0f);
  EXPECT_EQ(plugin->workingRecord().routing, 18);
  EXPECT_EQ(Display(*plugin, 0), "Master");
  plugin->setParameter(0, 15.5f / 19);
  EXPECT_EQ(Display(*plugin, 0), "Chan 16");
  EXPECT_FLOAT_EQ(plugin->getParameter(0), 15.5f / 19);

  // 0.1 * 4 is 0.4, which cuts to 0 and is raised to 1, the effect's lowest target. Below, 0.8
  // gives 3.2 and so target 3.
  plugin->setParameter(1, 0.1f);
  EXPECT_EQ(plugin->getMidiTarget(), 1);
  plugin->setParameter(1, 0.8f);
  EXPECT_EQ(Display(*plugin, 1), "FX C");

  // The audio parameter is a switch with its threshold at 0.5: it reads back as 0 or 1, not as the
  // value that was set.
  plugin->setParameter(2, 0.4f);
  EXPECT_EQ(Display(*plugin, 2), "Disabled");
  EXPECT_EQ(plugin->getParameter(2), 0.0f);
  plugin->setParameter(2, 0.5f);
  EXPECT_EQ(plugin->getParameter(2), 1.0f);

  plugin->setParameter(3, 1.0f);
  EXPECT_EQ(plugin->getParameter(3), 0.0f);
  EXPECT_EQ(Display(*plugin, 3), "untouched");
}

TEST(RoutingTest, OutOfRangeStoredValuesLeaveTheDisplayAlone) {
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  ProgramRecord record = MakeInitRecord(0, 1);
  record.routing = 40;
  record.midiTarget = 9;
  // The load succeeds although 40 and 9 lie past the last routing (19) and target (4). The record
  // keeps them as they are, so whoever looks up a text has to check the range.
  ASSERT_EQ(plugin->setChunk(&record, 120, true), 120);
  EXPECT_EQ(plugin->workingRecord().routing, 40);
  EXPECT_EQ(Display(*plugin, 0), "untouched");
  EXPECT_EQ(Display(*plugin, 1), "untouched");
  // Nothing indexes with the stored value.
  EXPECT_EQ(plugin->getAudioChannel(), 18);
}

TEST(RoutingTest, AutomationFromAnotherThreadReachesTheAudioPathAtOnceAndTheRestAtTheTick) {
  auto plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  std::thread audio([&] {
    plugin->setParameter(0, 4.5f / 19);
    plugin->setParameter(2, 0.0f);
  });
  // Joining before the checks orders the other thread's writes before the reads here, so what is
  // still old afterwards is old because no tick has run, not because of timing.
  audio.join();
  // The audio path and the host see the new values...
  EXPECT_FALSE(plugin->getAudioEnabled());
  EXPECT_FLOAT_EQ(plugin->getParameter(0), 4.5f / 19);
  EXPECT_FALSE(plugin->isChannelFree(4));
  // ...the working record follows on the GUI side.
  EXPECT_EQ(plugin->workingRecord().routing, 0);
  // Stands for the GUI tick, which carries the values set on the other thread into the working
  // record.
  plugin->runDeferredWork();
  EXPECT_EQ(plugin->workingRecord().routing, 4);
  EXPECT_EQ(plugin->workingRecord().audioEnabled, 0);
  EXPECT_FLOAT_EQ(plugin->getParameter(0), 4.5f / 19);
}

TEST(RoutingTest, NotANumberFromTheHostChangesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const bool fromAudioThread : {false, true}) {
    for (int index = 0; index < Quorvin::kNumParams; ++index) {
      auto plugin = quorvintest::MakePlugin();
      ASSERT_TRUE(plugin);
      // Routing 4 and target 2 are set first so that a parameter falling back to its lowest step
      // would show up as a change.
      plugin->setParameter(0, 4.5f / 19);
      plugin->setParameter(1, 2.5f / 4);
      const float before = plugin->getParameter(index);
      const std::string display = Display(*plugin, index);
      if (fromAudioThread) {
        std::thread([&] { plugin->setParameter(index, nan); }).join();
      } else {
        plugin->setParameter(index, nan);
      }
      // Run before the checks so that a NaN queued by the other thread would have reached the
      // record by now.
      plugin->runDeferredWork();
      const std::string where =
          (fromAudioThread ? "another thread, parameter " : "GUI thread, parameter ") + std::to_string(index);
      // An exact comparison also catches a stored NaN, since NaN is not equal to anything, itself
      // included.
      EXPECT_EQ(plugin->getParameter(index), before) << where;
      EXPECT_EQ(Display(*plugin, index), display) << where;
      EXPECT_EQ(plugin->workingRecord().routing, 4) << where;
      EXPECT_EQ(plugin->workingRecord().midiTarget, 2) << where;
      EXPECT_TRUE(plugin->getAudioEnabled()) << where;
    }
  }
}

}  // namespace
