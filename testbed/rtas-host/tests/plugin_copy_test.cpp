// The library's test plug-in driven through its exports, as the RTAS host drives a copy.
#include <gtest/gtest.h>

#include "RtasHostDriver.h"
#include "test_group_plugin.h"
#include "test_support.h"

using rtashost::Engine;
using rtashost::PluginCopy;

namespace {

std::string TestPlugInPath() { return testsupport::BinDir() + "/librtas_test_group.so"; }

// Without the export the record stays zeroed, which reads as no group. The export belongs to the
// library, not the group, so it can be asked before an open and after a close.
TestGroupStateRecord GroupState(const PluginCopy& copy) {
  TestGroupStateRecord state{};
  if (auto proc = copy.Export<TestGroupStateProc>("TestGroupState")) proc(&state);
  return state;
}

std::vector<std::intptr_t> Slots(std::initializer_list<std::intptr_t> values) { return values; }

}  // namespace

TEST(PluginCopy, OpensThroughTheEngineAndAnswersRoutines) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  PluginCopy copy;
  ASSERT_TRUE(copy.Load(TestPlugInPath())) << win::LastModuleErrorText();
  // Loading the copy already registers it with the engine, so the engine has to be loaded first;
  // opening is a separate step.
  ASSERT_EQ(engine.RegisteredCopies(), 1);

  // Before the first open there is no group: an answer, not a crash.
  std::int16_t count = 5;
  EXPECT_EQ(copy.GetNumProcessTypes(&count), -7003);
  EXPECT_EQ(count, 5);

  ASSERT_EQ(engine.OpenCopy(0), 0);
  EXPECT_TRUE(GroupState(copy).groupExists);
  std::string name;
  EXPECT_EQ(copy.GetManufacturerName(31, &name), 0);
  EXPECT_EQ(name, "Other");
  EXPECT_EQ(copy.GetNumProcessTypes(&count), 0);
  // The process type count is 0 although effect type 1 is found just below, so this count says
  // nothing about which effect types exist.
  EXPECT_EQ(count, 0);
  std::uint32_t manufacturer = 0, product = 0, type = 0;
  EXPECT_EQ(copy.GetEffectTypeInfo(1, &manufacturer, &product, &type), 0);
  EXPECT_EQ(manufacturer, kTestManufacturerID);
  EXPECT_EQ(product, kTestProductID);
  EXPECT_EQ(type, kTestTypeID);
  // Effect types count from 1 and there is one, so 2 is refused.
  EXPECT_EQ(copy.GetEffectTypeInfo(2, &manufacturer, &product, &type), -7125);
  EXPECT_EQ(copy.SetSampleRate(96000), 0);
  EXPECT_EQ(GroupState(copy).lastSampleRate, 96000);

  // The value routine: the operation's value, and 0 for an unknown type.
  EXPECT_EQ(copy.Call(73, Slots({kTestTypeID, 2, 1, 0})), 0x1002);
  EXPECT_EQ(copy.Call(73, Slots({0x3F3F3F3F, 2, 1, 0})), 0);

  // The barrier at the routine boundary.
  EXPECT_EQ(copy.Call(151, Slots({kTestTypeID, 1, 1, 0})), -9006);
  EXPECT_EQ(copy.Call(151, Slots({kTestTypeID, 1, 2, 0})), kTestErrorCode);
  EXPECT_EQ(copy.Call(151, Slots({kTestTypeID, 1, 3, 0})), -7401);
  EXPECT_EQ(copy.Call(151, Slots({kTestTypeID, 1, 0, 0})), 0);

  ASSERT_EQ(engine.CloseCopy(0), 0);
  EXPECT_FALSE(GroupState(copy).groupExists);
  EXPECT_EQ(copy.GetNumProcessTypes(&count), -7003);
}

TEST(PluginCopy, HostCallBracketsFollowTheVersionRule) {
  PluginCopy copy;
  ASSERT_TRUE(copy.Load(TestPlugInPath()));
  ASSERT_EQ(copy.WinPlugInOpen(73), 0);
  // Counts are compared with this snapshot, so brackets made while opening do not matter.
  TestGroupStateRecord before = GroupState(copy);
  copy.Call(0, Slots({kTestTypeID, 1, 0}));      // draw: bracketed at 99
  copy.Call(144, Slots({kTestTypeID, 1}));       // prepare for removal: not at 99
  copy.Call(105, Slots({kTestTypeID, 1, 0}));    // not at 99
  copy.Call(75, Slots({}));                      // not at 99
  copy.Call(45, Slots({kTestTypeID, 1, 1, 0}));  // always
  TestGroupStateRecord after = GroupState(copy);
  // Two of the five calls are bracketed, routines 0 and 45. The final depth of 0 shows that each
  // enter was matched by a leave, and the maximum of 1 that none nested.
  EXPECT_EQ(after.enterCalls - before.enterCalls, 2);
  EXPECT_EQ(after.leaveCalls - before.leaveCalls, 2);
  EXPECT_EQ(after.depth, 0);
  EXPECT_EQ(after.maximumDepth, 1);
  EXPECT_EQ(copy.WinPlugInClose(), 0);
}

TEST(PluginCopy, OpensWithoutAnEngineOnlyWithTheWindowsArgument) {
  PluginCopy copy;
  ASSERT_TRUE(copy.Load(TestPlugInPath()));
  // With no engine loaded, 72 is refused and leaves no group behind, while 73 is accepted.
  EXPECT_EQ(copy.WinPlugInOpen(72), -1);
  EXPECT_FALSE(GroupState(copy).groupExists);
  EXPECT_EQ(copy.WinPlugInOpen(73), 0);
  // Opens are counted: the second finds the group already there, and only the second close removes
  // it.
  EXPECT_EQ(copy.WinPlugInOpen(73), 0);
  EXPECT_EQ(copy.WinPlugInClose(), 0);
  EXPECT_TRUE(GroupState(copy).groupExists);  // one open remains
  EXPECT_EQ(copy.WinPlugInClose(), 0);
  EXPECT_FALSE(GroupState(copy).groupExists);
}

TEST(PluginCopy, DescriptorRefusesGapsAndAnswersWithoutAGroup) {
  PluginCopy copy;
  ASSERT_TRUE(copy.Load(TestPlugInPath()));
  std::int32_t answer = 0;
  // The unused selectors lie between valid ones, and the last value checks the upper bound. Each
  // must give a null routine and a status, since a caller would jump to whatever pointer it got.
  for (std::uint32_t selector : {11u, 13u, 21u, 26u, 34u, 60u, 61u, 106u, 107u, 168u, 0xFFFFFFFFu}) {
    EXPECT_EQ(copy.Routine(selector, &answer), nullptr) << selector;
    EXPECT_EQ(answer, -9007) << selector;
  }
  EXPECT_NE(copy.Routine(0, &answer), nullptr);
  EXPECT_EQ(answer, 0);
  // Routine 43 answers 0 though the copy was never opened, unlike the process type count, which
  // gives -7003 without a group.
  EXPECT_EQ(copy.Call(43, Slots({1, 2, 3, 4})), 0);
}
