// The library's MIDI test plug-in driven as the RTAS host drives a copy: client version
// negotiation with the engine, node places and names, the instance number kept in the chunk
// 'midi' and moved on restore, delivery order, and a MIDI group's unlocked routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RtasHostDriver.h"
#include "midi_effect_plugin.h"
#include "Word32.h"
#include "test_support.h"

using rtashost::Engine;
using rtashost::PluginCopy;

namespace {

constexpr std::uint32_t kMidi = FourCC("midi");
constexpr std::int32_t kRefused = -9145;

class MidiEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    ASSERT_TRUE(copy.Load(testsupport::BinDir() + "/librtas_midi_plugin.so")) << win::LastModuleErrorText();
    ASSERT_EQ(engine.OpenCopy(0), 0);
    ASSERT_EQ(copy.SelectType(3), 0);
  }
  void TearDown() override { engine.CloseCopy(0); }

  std::int32_t New() {
    std::int32_t index = 0;
    EXPECT_EQ(copy.NewProcess(kMidiEffectType, &index), 0);
    return index;
  }
  std::int32_t Register(std::int32_t index) {
    return copy.Export<MidiPluginRegisterProc>("MidiPluginRegister")(kMidiEffectType, index);
  }
  std::int32_t AddNode(std::int32_t index, MidiTestNodeStyle style, const char* name, std::int32_t kind = 0) {
    return copy.Export<MidiPluginAddNodeProc>("MidiPluginAddNode")(kMidiEffectType, index, style, kind, name);
  }
  MidiPluginStateRecord State(std::int32_t index) {
    MidiPluginStateRecord state{};
    EXPECT_EQ(copy.Export<MidiPluginStateProc>("MidiPluginState")(kMidiEffectType, index, &state), 0);
    return state;
  }
  std::int32_t ChunkSize(std::int32_t index) {
    std::int32_t size = 0;
    EXPECT_EQ(copy.Call(65, {static_cast<std::intptr_t>(kMidiEffectType), index, static_cast<std::intptr_t>(kMidi),
                             reinterpret_cast<std::intptr_t>(&size)}),
              0);
    return size;
  }
  std::intptr_t GetChunk(std::int32_t index, std::vector<std::uint8_t>& bytes) {
    return copy.Call(66, {static_cast<std::intptr_t>(kMidiEffectType), index, static_cast<std::intptr_t>(kMidi),
                          reinterpret_cast<std::intptr_t>(bytes.data())});
  }
  std::intptr_t SetChunk(std::int32_t index, std::vector<std::uint8_t>& bytes) {
    return copy.Call(67, {static_cast<std::intptr_t>(kMidiEffectType), index, static_cast<std::intptr_t>(kMidi),
                          reinterpret_cast<std::intptr_t>(bytes.data())});
  }
  // The engine client of the instance with that client value (its instance number).
  std::intptr_t ClientOf(std::int32_t number) {
    for (std::intptr_t client : engine.MidiClients())
      if (engine.MidiClientValue(client) == number) return client;
    return 0;
  }
  std::string NodeName(std::intptr_t client, bool direct, std::int32_t channel) {
    DaeMidiNode node{};
    return engine.MidiNode(client, direct, channel, &node) ? node.name : "<none>";
  }

  Engine engine;
  PluginCopy copy;
};

}  // namespace

TEST_F(MidiEffectTest, RegistersUnderTheHighestVersionTheEngineAccepts) {
  struct Case {
    std::int32_t engineMaximum;
    std::int32_t answer;
    std::int32_t accepted;
    std::int32_t attempts;
  };
  const Case cases[] = {{7, 0, 6, 1}, {4, 0, 4, 3}, {1, 0, 1, 6}, {0, -1, 0, 6}};
  for (const Case& c : cases) {
    engine.SetMidiVersion(c.engineMaximum);
    const std::int32_t index = New();
    const std::int32_t before = engine.CallCount("FicRegisterDirectMIDIClient");
    EXPECT_EQ(Register(index), c.answer) << c.engineMaximum;
    EXPECT_EQ(engine.CallCount("FicRegisterDirectMIDIClient") - before, c.attempts) << c.engineMaximum;
    const MidiPluginStateRecord state = State(index);
    EXPECT_EQ(state.acceptedVersion, c.accepted) << c.engineMaximum;
    EXPECT_EQ(state.registered, c.accepted != 0) << c.engineMaximum;
    if (c.accepted) {
      EXPECT_EQ(engine.MidiClientVersion(ClientOf(state.instanceNumber)), c.accepted);
    }
  }
  // The refused registration gave its number back: the next instance takes it.
  engine.SetMidiVersion(7);
  const std::int32_t next = New();
  ASSERT_EQ(Register(next), 0);
  EXPECT_EQ(State(next).instanceNumber, 4);
  // A MIDI group runs its routines without the engine's lock.
  EXPECT_EQ(engine.CallCount("lock.enter"), 0);
  EXPECT_EQ(engine.MidiMisuse(), 0);
}

TEST_F(MidiEffectTest, SeventeenthPerChannelNodeFindsNoPlace) {
  const std::int32_t index = New();
  ASSERT_EQ(Register(index), 0);
  for (std::int32_t i = 0; i < 16; ++i) ASSERT_EQ(AddNode(index, kTestDirectNode, "Note In"), 0) << i;
  EXPECT_EQ(AddNode(index, kTestDirectNode, "Note In"), kRefused);
  EXPECT_EQ(AddNode(index, kTestRtasBufferedNode, "Buffered In"), 0);
  EXPECT_EQ(AddNode(index, kTestOtherBufferedNode, "Other", 1), 0);
  const std::intptr_t client = ClientOf(1);
  EXPECT_EQ(NodeName(client, true, 15), "Note In 1");
  EXPECT_EQ(NodeName(client, false, 0), "Buffered In 1");
  DaeMidiNode all{};
  ASSERT_TRUE(engine.MidiNode(client, false, -1, &all));
  EXPECT_EQ(all.flags, 4);
  EXPECT_EQ(all.second, 190);
  EXPECT_EQ(engine.MidiMisuse(), 0);
}

TEST_F(MidiEffectTest, RestoringATakenNumberMovesTheInstanceAndRenamesItsNodes) {
  const std::int32_t first = New();
  const std::int32_t second = New();
  ASSERT_EQ(Register(first), 0);
  ASSERT_EQ(Register(second), 0);
  ASSERT_EQ(AddNode(first, kTestDirectNode, "Keys"), 0);
  ASSERT_EQ(AddNode(first, kTestRtasBufferedNode, "Pads"), 0);
  ASSERT_EQ(State(second).instanceNumber, 2);

  // The second instance's chunk names number 2, which is taken: the first instance moves
  // to the next free number, 3, and its nodes follow.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(ChunkSize(second)));
  ASSERT_EQ(chunk.size(), 80u);
  ASSERT_EQ(GetChunk(second, chunk), 0);
  EXPECT_EQ(SetChunk(first, chunk), 0);
  EXPECT_EQ(State(first).instanceNumber, 3);
  const std::intptr_t client = ClientOf(1);
  EXPECT_EQ(NodeName(client, true, 0), "Keys 3");
  EXPECT_EQ(NodeName(client, false, 0), "Pads 3");
  // Its old number is free again.
  const std::int32_t third = New();
  ASSERT_EQ(Register(third), 0);
  EXPECT_EQ(State(third).instanceNumber, 1);

  // A chunk without a number changes nothing.
  const std::int32_t unregistered = New();
  std::vector<std::uint8_t> none(static_cast<std::size_t>(ChunkSize(unregistered)));
  ASSERT_EQ(GetChunk(unregistered, none), 0);
  EXPECT_EQ(SetChunk(first, none), -7082);
  EXPECT_EQ(State(first).instanceNumber, 3);
}

TEST_F(MidiEffectTest, DeliveryReachesChannelNodesInOrderThenTheAllChannelNode) {
  const std::int32_t index = New();
  ASSERT_EQ(Register(index), 0);
  ASSERT_EQ(AddNode(index, kTestDirectNode, "All", 1), 0);
  for (const char* name : {"A", "B", "C"}) ASSERT_EQ(AddNode(index, kTestDirectNode, name), 0);
  const std::intptr_t client = ClientOf(1);
  const std::uint8_t message[4] = {0x90, 60, 100, 0};
  ASSERT_EQ(engine.MidiDeliver(client, 1, message, 0), 0);
  ASSERT_EQ(engine.MidiDeliver(client, 0, message, 1), 0);
  ASSERT_EQ(engine.MidiDeliver(client, 3, message, 1), 0);
  EXPECT_STREQ(State(index).deliveries, "A:1;B:1;C:1;All:1;B:0;");
}

TEST_F(MidiEffectTest, ChunkWrittenAfterRegistrationNeverOutgrowsTheSizeAnswered) {
  const std::int32_t index = New();
  // Asked before registration: no number yet.
  const std::int32_t small = ChunkSize(index);
  ASSERT_EQ(small, 60);
  ASSERT_EQ(Register(index), 0);
  // The host's buffer holds what it was told; the grown state is not written into it (the
  // group and type still fill their header ids). The address sanitizer watches its end.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(small), 0xEE);
  EXPECT_NE(GetChunk(index, buffer), 0);
  EXPECT_EQ(Word32(buffer, 0), 0xEEEEEEEEu);
  EXPECT_EQ(Word32(buffer, 56), 0xEEEEEEEEu);
  // Asked again, the size includes the number.
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(ChunkSize(index)));
  ASSERT_EQ(chunk.size(), 80u);
  EXPECT_EQ(GetChunk(index, chunk), 0);
  std::int32_t size = 0;
  std::memcpy(&size, chunk.data(), 4);
  EXPECT_EQ(size, 80);
}

TEST_F(MidiEffectTest, RemovalUnregistersAndFreesTheNumber) {
  const std::int32_t index = New();
  ASSERT_EQ(Register(index), 0);
  ASSERT_EQ(AddNode(index, kTestDirectNode, "Keys"), 0);
  ASSERT_EQ(engine.MidiClients().size(), 1u);
  EXPECT_EQ(copy.Call(144, {static_cast<std::intptr_t>(kMidiEffectType), index}), 0);
  EXPECT_TRUE(engine.MidiClients().empty());
  EXPECT_EQ(copy.DeleteProcess(kMidiEffectType, index), 0);
  const std::int32_t next = New();
  ASSERT_EQ(Register(next), 0);
  EXPECT_EQ(State(next).instanceNumber, 1);
}

TEST_F(MidiEffectTest, DeletingARegisteredProcessLeavesTheEngineNoClient) {
  const std::int32_t kept = New();
  const std::int32_t deleted = New();
  ASSERT_EQ(Register(kept), 0);
  ASSERT_EQ(Register(deleted), 0);
  ASSERT_EQ(AddNode(deleted, kTestDirectNode, "Keys"), 0);
  ASSERT_EQ(engine.MidiClients().size(), 2u);
  EXPECT_EQ(copy.DeleteProcess(kMidiEffectType, deleted), 0);
  ASSERT_EQ(engine.MidiClients().size(), 1u);
  EXPECT_NE(ClientOf(1), 0);
  // Closing the copy with a registered instance leaves none either.
  engine.CloseCopy(0);
  EXPECT_TRUE(engine.MidiClients().empty());
  ASSERT_EQ(engine.OpenCopy(0), 0);
}
