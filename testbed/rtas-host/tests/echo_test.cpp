// Echo mode, apply form: values a plug-in asks the host to set wait in the engine until the
// driver's next main-loop turn applies them through routine 99 on the right control.
#include <gtest/gtest.h>

#include <cstring>

#include "HostEngine.h"
#include "HostMessageServer.h"
#include "RtasHostDriver.h"
#include "test_group_plugin.h"
#include "test_support.h"

using rtashost::Engine;
using rtashost::PluginCopy;

namespace {

// A message record as the plug-in sends it, with the length word the engine reads.
void Dispatch(std::intptr_t nameID, const char (&type)[5], const char (&messageClass)[5], std::int32_t value,
              std::uint16_t length = kValueMessageLength) {
  std::uint8_t record[kTouchMessageLength];
  BuildControlMessage(record, static_cast<std::uint32_t>(nameID), FourCC(type), FourCC(messageClass), value);
  std::uint8_t sized[64] = {0};  // as long as the engine reads for any length word
  std::memcpy(sized, record, sizeof record);
  std::memcpy(sized + 36, &length, 2);
  FicSDSDispatchToken(sized);
}

TestGroupStateRecord State(const PluginCopy& copy) {
  TestGroupStateRecord state{};
  copy.Export<TestGroupStateProc>("TestGroupState")(&state);
  return state;
}

}  // namespace

TEST(EchoMode, PendingValuesAreAppliedOnTheNextTurn) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  // The test sends as the plug-in would, through the library's own binding.
  ASSERT_TRUE(BindHostEngine());
  PluginCopy copy;
  ASSERT_TRUE(copy.Load(testsupport::BinDir() + "/librtas_test_group.so"));
  ASSERT_EQ(engine.OpenCopy(0), 0);
  engine.SetEchoMode(kDaeEchoApply);
  ASSERT_EQ(copy.MapControlNames(kTestTypeID, 1, kTestControls), 0);
  EXPECT_EQ(copy.MapControlNames(kTestTypeID, 2, kTestControls), -7126);

  Dispatch(kTestControlNameBase + 2, "SETV", "CAVL", 1234);
  Dispatch(kTestControlNameBase + 1, "SETV", "CHIL", 5, 56);  // not a value request
  Dispatch(kTestControlNameBase + 1, "SETV", "CAVL", 6, 38);  // too short to carry a value
  Dispatch(kTestControlNameBase + 1, "CURV", "CAVL", 7);      // a report, not a request
  Dispatch(0x9999, "SETV", "CAVL", 8);                        // a name no copy knows
  EXPECT_EQ(State(copy).applyCalls, 0);                       // nothing reaches the plug-in from the dispatch

  EXPECT_EQ(rtashost::RunEchoes(engine, {&copy}), 1);
  TestGroupStateRecord state = State(copy);
  EXPECT_EQ(state.applyCalls, 1);
  EXPECT_EQ(state.appliedControl, 2);
  EXPECT_EQ(state.appliedValue, 1234);
  EXPECT_EQ(rtashost::RunEchoes(engine, {&copy}), 0);

  // Leaving the mode drops what is pending.
  Dispatch(kTestControlNameBase + 1, "SETV", "CAVL", 9);
  engine.SetEchoMode(kDaeEchoOff);
  Dispatch(kTestControlNameBase + 1, "SETV", "CAVL", 10);
  EXPECT_EQ(rtashost::RunEchoes(engine, {&copy}), 0);
  EXPECT_EQ(engine.CloseCopy(0), 0);
  UnbindHostEngine();
}
