// The connections API against the engine stand-in: each operation reaches the entry point
// of its name with the engine's arguments, and the engine's answer comes back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "HostEngine.h"
#include "RtasHostDriver.h"
#include "SPIFicConnectionsAPI.h"

using rtashost::Engine;

namespace {

class ConnectionsAPIEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    // As a group or process binds it before the connections are used.
    ASSERT_TRUE(BindHostEngine());
  }
  void TearDown() override { UnbindHostEngine(); }
  DaeLogEntry Last() const {
    auto log = engine.Log();
    return log.empty() ? DaeLogEntry{} : log.back();
  }

  Engine engine;
  SFicConnectionsAPI* api = GetConnectionsAPI();
};

}  // namespace

TEST_F(ConnectionsAPIEngine, TalkerAndListenerCallsPassReferenceAndIndex) {
  using Operation = std::int32_t (SFicConnectionsAPI::*)(std::intptr_t, std::int16_t);
  const struct {
    Operation operation;
    const char* entry;
  } cases[] = {
      {&SFicConnectionsAPI::ReactivateTalker, "FicReactivateTalker"},
      {&SFicConnectionsAPI::DeactivateTalker, "FicDeactivateTalker"},
      {&SFicConnectionsAPI::ReactivateListener, "FicReactivateListener"},
      {&SFicConnectionsAPI::DeactivateListener, "FicDeactivateListener"},
  };
  std::int32_t answer = -7000;
  for (const auto& c : cases) {
    engine.SetAnswer(c.entry, answer);
    const auto reference = static_cast<std::intptr_t>(0x123456789A);
    EXPECT_EQ((api->*c.operation)(reference, -3), answer) << c.entry;
    DaeLogEntry entry = Last();
    EXPECT_STREQ(entry.name, c.entry);
    EXPECT_EQ(entry.arguments[0], reference) << c.entry;
    EXPECT_EQ(entry.arguments[1], -3) << c.entry;
    --answer;
  }
}

TEST_F(ConnectionsAPIEngine, GestaltAndPreparationReachTheEngine) {
  // A selector whose answer is a plain 32-bit value ('cmvc' answers a pointer).
  engine.SetGestalt(FourCC("gtst"), 0, 42);
  std::int32_t answer = 0;
  EXPECT_EQ(api->Gestalt(FourCC("gtst"), &answer), 0);
  EXPECT_EQ(answer, 42);

  engine.SetAnswer("FicPrepareForConnections", -5);
  EXPECT_EQ(api->PrepareForConnections(1), -5);
  DaeLogEntry entry = Last();
  EXPECT_STREQ(entry.name, "FicPrepareForConnections");
  EXPECT_EQ(entry.arguments[0], 0);
  EXPECT_EQ(entry.arguments[1], 1);

  // Only the low 8 bits of the status count.
  const struct {
    std::intptr_t engineStatus;
    std::int16_t status;
  } statuses[] = {{0, 0}, {1, 1}, {0x1F3, 0xF3}, {-1, 0xFF}, {0x100, 0}};
  for (const auto& s : statuses) {
    engine.SetAnswer("FicPrepareForConnectionsStatus", s.engineStatus);
    EXPECT_EQ(api->PrepareForConnectionsStatus(), s.status) << s.engineStatus;
    EXPECT_EQ(Last().arguments[0], 0);
  }
}

TEST_F(ConnectionsAPIEngine, PlugInSpecIsCompletedFromItsIds) {
  SFicPlugInSpec spec;
  std::memset(&spec, 0, sizeof spec);
  spec.manufacturerID = FourCC("Velm");
  spec.productID = FourCC("Fxtr");
  spec.typeID = FourCC("Fx01");
  spec.processValue = 7;
  engine.SetAnswer("FicCreatePlugInSpec", -9);
  EXPECT_EQ(api->CreatePlugInSpec(&spec), -9);
  DaeLogEntry entry = Last();
  EXPECT_STREQ(entry.name, "FicCreatePlugInSpec");
  EXPECT_EQ(entry.arguments[0], FourCC("Velm"));
  EXPECT_EQ(entry.arguments[1], FourCC("Fxtr"));
  EXPECT_EQ(entry.arguments[2], FourCC("Fx01"));
  EXPECT_EQ(entry.arguments[3], reinterpret_cast<std::intptr_t>(&spec));
  EXPECT_EQ(spec.engine[0], 0xA0);
  EXPECT_EQ(spec.engine[31], 0xA0 + 31);
  EXPECT_EQ(spec.processValue, 7);

  // No record: nothing to read the ids from, and the engine is not asked.
  std::int32_t calls = engine.CallCount("FicCreatePlugInSpec");
  EXPECT_EQ(api->CreatePlugInSpec(nullptr), -9013);
  EXPECT_EQ(engine.CallCount("FicCreatePlugInSpec"), calls);
}
