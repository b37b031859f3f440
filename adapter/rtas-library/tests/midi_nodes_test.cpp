// MIDI nodes on a client record: places per style, registration names and flags, the
// version each operation needs, enabling, renaming, detaching, delivery to direct nodes,
// buffer descriptors, and the client handle's general operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CEffectMIDIClient.h"
#include "CEffectMIDIDirectDeliveryNode.h"
#include "CEffectMIDIOtherBufferedNode.h"
#include "CEffectMIDIRTASBufferedNode.h"
#include "support/TestMidiEngine.h"

namespace {

// The library's own refusal, kept apart from the statuses that the test engine is told to give,
// such as -5 or -3.
constexpr std::int32_t kRefused = -9145;

// A client record filled in by hand as if registration had succeeded. The engine is declared
// before the client that points to it, so it is destroyed after it. The instance number is what
// registration appends to a per-channel node's name: "In" becomes "In 3".
struct RegisteredClient {
  explicit RegisteredClient(std::int32_t version, std::int32_t number = 3) {
    client.engineClient = &engine;
    client.acceptedVersion = version;
    client.instanceNumber = number;
  }
  TestMidiEngine engine;
  CEffectMIDIClient client;
};

std::unique_ptr<CEffectMIDIRTASBufferedNode> Buffered(CEffectMIDIClient* client, const char* name,
                                                      std::int32_t kind = CEffectMIDINode::kPerChannel) {
  // 0x55 shows up as 85 at the end of the engine's log entry for the registration.
  return std::make_unique<CEffectMIDIRTASBufferedNode>(client, kind, name, 0x55);
}

std::unique_ptr<CEffectMIDIDirectDeliveryNode> Direct(CEffectMIDIClient* client, const char* name,
                                                      std::int32_t kind = CEffectMIDINode::kPerChannel,
                                                      MidiNodeDeliveryProc delivery = nullptr, void* data = nullptr) {
  return std::make_unique<CEffectMIDIDirectDeliveryNode>(client, 0x77, delivery, data, kind, name);
}

TEST(MidiNodes, PerChannelNodesTakeTheFirstFreePlaceOfTheirStyle) {
  // Declared before the nodes so that it outlives them: a registered node's destructor still calls
  // the engine and clears its place in the client.
  RegisteredClient c(6);
  std::vector<std::unique_ptr<CEffectMIDIRTASBufferedNode>> nodes;
  for (std::int32_t i = 0; i < 16; ++i) {
    nodes.push_back(Buffered(&c.client, "In"));
    ASSERT_EQ(nodes.back()->Register(0x10, true), 0) << i;
    EXPECT_EQ(nodes.back()->GetChannelSlot(), i);
  }
  // A log entry holds the operation, the channel slot, the name in quotes and two numbers, here
  // the flags 0x10 and the node's 0x55 in decimal.
  EXPECT_EQ(c.engine.calls.front(), "rtasBuffered 0 'In 3' 16 85");
  EXPECT_EQ(nodes.front()->GetName(), "In 3");
  EXPECT_EQ(nodes.front()->GetRegisteredFlags(), 0x10);
  EXPECT_TRUE(nodes.front()->IsRegistered());
  // The seventeenth of one style finds no place; the other style still has all of its.
  auto seventeenth = Buffered(&c.client, "In");
  // The refusal comes from the full table of sixteen places and leaves the node unattached, so the
  // same node can try again below.
  EXPECT_EQ(seventeenth->Register(0, true), kRefused);
  EXPECT_EQ(seventeenth->GetChannelSlot(), CEffectMIDINode::kUnattached);
  EXPECT_FALSE(seventeenth->IsRegistered());
  auto direct = Direct(&c.client, "Out");
  EXPECT_EQ(direct->Register(0, true), 0);
  EXPECT_EQ(direct->GetChannelSlot(), 0);
  // A node that goes gives its place back.
  const std::size_t before = c.engine.calls.size();
  // Destroying the node unregisters it with the engine and empties slot 4, which the waiting node
  // then takes because it is the first free one.
  nodes[4].reset();
  EXPECT_EQ(c.engine.calls.at(before), "unregisterBuffered 4 '' 0 0");
  EXPECT_EQ(c.client.bufferedNodes[4], nullptr);
  EXPECT_EQ(seventeenth->Register(0, true), 0);
  EXPECT_EQ(seventeenth->GetChannelSlot(), 4);
}

TEST(MidiNodes, RegistrationIsRefusedWithoutClientTwiceOrForABadKind) {
  // This record has no engine behind it, so registration must fail before a place is taken.
  CEffectMIDIClient unregistered;
  auto node = Buffered(&unregistered, "In");
  EXPECT_EQ(node->Register(0, true), kRefused);
  EXPECT_EQ(unregistered.bufferedNodes[0], nullptr);

  RegisteredClient c(6);
  auto twice = Direct(&c.client, "Out");
  ASSERT_EQ(twice->Register(0, true), 0);
  EXPECT_EQ(twice->Register(0, true), kRefused);

  // 2 is neither of the two kinds. The constructor accepts it, and the operations below each
  // refuse it.
  auto bad = Direct(&c.client, "Bad", 2);
  EXPECT_EQ(bad->Register(0, true), kRefused);
  EXPECT_EQ(bad->Attach(), kRefused);
  EXPECT_EQ(bad->Detach(), kRefused);
  EXPECT_EQ(bad->SetEnabled(false), kRefused);
  EXPECT_EQ(bad->SetName("x"), kRefused);
  EXPECT_EQ(bad->CallEngine(1, 2), kRefused);

  // An engine that refuses the node leaves its place free.
  c.engine.answers["rtasBuffered"] = -5;
  auto refused = Buffered(&c.client, "In");
  // The engine's own status is passed on unchanged. The place must be empty afterwards, or the
  // client would point to a node that the engine does not know.
  EXPECT_EQ(refused->Register(0, true), -5);
  EXPECT_EQ(c.client.bufferedNodes[0], nullptr);
  EXPECT_FALSE(refused->IsRegistered());
}

TEST(MidiNodes, AllChannelNodesRegisterTheirFlagsOnlyWhenEnabled) {
  RegisteredClient c(6);
  auto enabled = Direct(&c.client, "All", CEffectMIDINode::kAllChannels);
  ASSERT_EQ(enabled->Register(0x21, true), 0);
  // All-channel nodes have no slot and no name, hence -1 and the empty quotes. Enabled, they
  // register with 4 added to the flags: 0x21 becomes 0x25, which is 37; 119 is 0x77.
  EXPECT_EQ(c.engine.calls.back(), "directAll -1 '' 37 119");
  EXPECT_EQ(enabled->GetRegisteredFlags(), 0x25);
  EXPECT_EQ(c.client.allChannelDirectNode, enabled.get());
  auto second = Direct(&c.client, "All", CEffectMIDINode::kAllChannels);
  // There is a single all-channel place for direct nodes, and the first node still holds it.
  EXPECT_EQ(second->Register(0, true), kRefused);

  auto disabled = std::make_unique<CEffectMIDIOtherBufferedNode>(&c.client, 9, CEffectMIDINode::kAllChannels, "All", 4);
  ASSERT_EQ(disabled->Register(0x21, false), 0);
  // Registered disabled, the node sends 0 in place of its flags, so the 0x21 it was given is not
  // kept either.
  EXPECT_EQ(c.engine.calls.back(), "otherBufferedAll -1 '' 0 9");
  EXPECT_EQ(disabled->GetRegisteredFlags(), 0);
  // Enabling and renaming are for per-channel nodes.
  EXPECT_EQ(enabled->SetEnabled(false), kRefused);
  EXPECT_EQ(enabled->SetName("x"), kRefused);
  enabled.reset();
  EXPECT_EQ(c.client.allChannelDirectNode, nullptr);
}

TEST(MidiNodes, EnableAndRenameNeedTheirClientVersions) {
  struct Case {
    std::int32_t version;
    std::int32_t enable;
    std::int32_t renameBuffered;
    std::int32_t renameDirect;
  };
  // Renaming a buffered node works from version 2 and enabling from version 3. Renaming a direct
  // node is still refused at 3 and works at 6. Registration itself succeeds at all four versions.
  const Case cases[] = {
      {1, kRefused, kRefused, kRefused}, {2, kRefused, 0, kRefused}, {3, 0, 0, kRefused}, {6, 0, 0, 0}};
  for (const Case& k : cases) {
    RegisteredClient c(k.version);
    auto buffered = Buffered(&c.client, "In");
    auto direct = Direct(&c.client, "Out");
    ASSERT_EQ(buffered->Register(0, true), 0);
    ASSERT_EQ(direct->Register(0, true), 0);
    // No change asks nothing.
    EXPECT_EQ(buffered->SetEnabled(true), 0) << k.version;
    EXPECT_EQ(buffered->SetEnabled(false), k.enable) << k.version;
    // A refused change must leave the node's state alone, so the node still counts as enabled
    // exactly where the call failed.
    EXPECT_EQ(buffered->IsEnabled(), k.enable != 0) << k.version;
    EXPECT_EQ(direct->SetEnabled(false), k.enable) << k.version;
    EXPECT_EQ(buffered->SetName("Renamed"), k.renameBuffered) << k.version;
    EXPECT_EQ(direct->SetName("Renamed"), k.renameDirect) << k.version;
    // SetName uses the new name as given, without the instance number. After a refusal the
    // registered name "Out 3" stays.
    EXPECT_EQ(direct->GetName(), k.renameDirect == 0 ? "Renamed" : "Out 3") << k.version;
  }
}

TEST(MidiNodes, RegisteringDisabledEnablesAfterTheEngineKnowsTheNode) {
  // Version 3 is the lowest at which the enable operation is accepted, and a disabled per-channel
  // registration makes use of it.
  RegisteredClient c(3);
  auto node = Direct(&c.client, "Out");
  ASSERT_EQ(node->Register(0, false), 0);
  EXPECT_TRUE(node->IsRegistered());
  EXPECT_FALSE(node->IsEnabled());
  // The first call is the registration and the second sets the enabled state. The order matters
  // because the engine must know the node before it can change it.
  ASSERT_EQ(c.engine.calls.size(), 2u);
  EXPECT_EQ(c.engine.calls[1], "enableDirect 0 '' 0 0");
}

TEST(MidiNodes, RenameNodesNamesBufferedThenDirectPerSlot) {
  RegisteredClient c(6);
  auto b0 = Buffered(&c.client, "In A");
  auto d0 = Direct(&c.client, "Out A");
  auto b1 = Buffered(&c.client, "In B");
  // The casts give the list one common element type; pointers to two different classes would not
  // deduce one.
  for (CEffectMIDINode* node : {static_cast<CEffectMIDINode*>(b0.get()), static_cast<CEffectMIDINode*>(d0.get()),
                                static_cast<CEffectMIDINode*>(b1.get())})
    ASSERT_EQ(node->Register(0, true), 0);
  // Drops the registration entries so that the comparison below sees only the renames.
  c.engine.calls.clear();
  EXPECT_EQ(c.client.RenameNodes(9), 0);
  EXPECT_EQ(c.client.instanceNumber, 9);
  // The walk goes slot by slot, buffered before direct, and skips the empty direct place in slot
  // 1. The names are built again from the base name, so the result is "In A 9" and not "In A 3 9".
  EXPECT_EQ(c.engine.calls, (std::vector<std::string>{"renameBuffered 0 'In A 9' 0 0", "renameDirect 0 'Out A 9' 0 0",
                                                      "renameBuffered 1 'In B 9' 0 0"}));
  EXPECT_EQ(b1->GetName(), "In B 9");
  c.engine.answers["renameBuffered"] = -3;
  // Unlike the client handle's operations further down, renaming hands the engine's status back to
  // the caller.
  EXPECT_EQ(c.client.RenameNodes(10), -3);
}

TEST(MidiNodes, DeliveryReachesDirectNodesInChannelOrderThenTheAllChannelNode) {
  RegisteredClient c(6);
  struct Received {
    std::vector<std::string> order;
  } received;
  // Each node gets its own tag as user data, while all tags share one list, so the list shows the
  // order across nodes.
  struct Tag {
    Received* received;
    std::string name;
  };
  auto deliver = [](std::int32_t mode, const void* message, void* data) {
    auto* tag = static_cast<Tag*>(data);
    tag->received->order.push_back(tag->name + ":" + std::to_string(mode) + ":" + static_cast<const char*>(message));
  };
  Tag t0{&received, "ch0"}, t1{&received, "ch1"}, t2{&received, "ch2"}, all{&received, "all"};
  auto n0 = Direct(&c.client, "A", CEffectMIDINode::kPerChannel, deliver, &t0);
  auto n1 = Direct(&c.client, "B", CEffectMIDINode::kPerChannel, deliver, &t1);
  auto n2 = Direct(&c.client, "C", CEffectMIDINode::kPerChannel, deliver, &t2);
  auto silent = Direct(&c.client, "D");  // no delivery function
  auto nall = Direct(&c.client, "E", CEffectMIDINode::kAllChannels, deliver, &all);
  // Registration order decides the slots: A, B, C and D take 0 to 3, and the all-channel node has
  // its own place.
  for (CEffectMIDIDirectDeliveryNode* node : {n0.get(), n1.get(), n2.get(), silent.get(), nall.get()})
    ASSERT_EQ(node->Register(0, true), 0);
  n1.reset();  // a gap at channel slot 1

  // Mode 1 ignores the channel argument and reaches every direct node that has a delivery
  // function. Slot 1 is empty and slot 3 has no function, so both are passed over.
  CEffectMIDIDirectDeliveryNode::DeliveryCallback(1, "m", &c.client, 0);
  EXPECT_EQ(received.order, (std::vector<std::string>{"ch0:1:m", "ch2:1:m", "all:1:m"}));
  received.order.clear();
  // Mode 0 goes to the node in the given slot alone, not to the all-channel node. The calls after
  // it deliver nothing: an empty slot, channels 16 and -1 outside the table, an unknown mode and a
  // null client.
  CEffectMIDIDirectDeliveryNode::DeliveryCallback(0, "x", &c.client, 2);
  CEffectMIDIDirectDeliveryNode::DeliveryCallback(0, "y", &c.client, 1);
  CEffectMIDIDirectDeliveryNode::DeliveryCallback(0, "z", &c.client, 16);
  CEffectMIDIDirectDeliveryNode::DeliveryCallback(0, "z", &c.client, -1);
  CEffectMIDIDirectDeliveryNode::DeliveryCallback(2, "w", &c.client, 0);
  CEffectMIDIDirectDeliveryNode::DeliveryCallback(1, "w", nullptr, 0);
  EXPECT_EQ(received.order, (std::vector<std::string>{"ch2:0:x"}));
}

TEST(MidiNodes, BufferDescriptorsAndValues) {
  RegisteredClient c(2);
  auto perChannel =
      std::make_unique<CEffectMIDIOtherBufferedNode>(&c.client, 11, CEffectMIDINode::kPerChannel, "In", 12);
  auto all = Buffered(&c.client, "All", CEffectMIDINode::kAllChannels);
  EXPECT_EQ(perChannel->GetEngineBufferFirst(), 0u);  // not attached yet
  ASSERT_EQ(perChannel->Register(0, true), 0);
  ASSERT_EQ(all->Register(0, true), 0);
  // Registration is what makes the descriptors available: the same query gave 0 a few lines
  // earlier.
  EXPECT_EQ(perChannel->GetEngineBufferFirst(), 101u);
  EXPECT_EQ(perChannel->GetEngineBufferSecond(), 201u);
  EXPECT_EQ(all->GetEngineBufferFirst(), 117u);
  EXPECT_EQ(all->GetEngineBufferSecond(), 217u);
  // The first number given to the constructor comes back as the second value, and the last one as
  // the buffer value.
  EXPECT_EQ(perChannel->GetSecondValue(), 11);
  EXPECT_EQ(perChannel->GetBufferValue(), 12);
  EXPECT_EQ(perChannel->SetSecondValue(44), 0);
  EXPECT_EQ(c.engine.calls.back(), "second 0 '' 44 0");
  EXPECT_EQ(perChannel->CallEngine(5, 6), 0);
  // The general call carries no slot: the log shows -1 although this node sits in slot 0.
  EXPECT_EQ(c.engine.calls.back(), "op9 -1 '' 5 6");
  auto direct = Direct(&c.client, "Out");
  EXPECT_EQ(direct->GetReferenceValue(), 0x77);

  // Without a registered client nothing reaches an engine.
  CEffectMIDIClient none;
  auto lone = std::make_unique<CEffectMIDIOtherBufferedNode>(&none, 1, CEffectMIDINode::kPerChannel, "In", 2);
  EXPECT_EQ(lone->GetEngineBufferFirst(), 0u);
  EXPECT_EQ(lone->SetSecondValue(8), kRefused);
  // The new value is kept in the node even though passing it on was refused, so a refusal does not
  // mean that nothing changed.
  EXPECT_EQ(lone->GetSecondValue(), 8);
  EXPECT_EQ(lone->CallEngine(1, 2), kRefused);
  // Below version 2, or without a channel slot, the second value is refused.
  RegisteredClient old(1);
  // Version 1 is enough to register, so the refusal that follows is about the version and not
  // about a missing registration.
  auto early = std::make_unique<CEffectMIDIOtherBufferedNode>(&old.client, 1, CEffectMIDINode::kPerChannel, "In", 2);
  ASSERT_EQ(early->Register(0, true), 0);
  EXPECT_EQ(early->SetSecondValue(3), kRefused);
  auto allOther = std::make_unique<CEffectMIDIOtherBufferedNode>(&c.client, 1, CEffectMIDINode::kAllChannels, "All", 2);
  EXPECT_EQ(allOther->SetSecondValue(3), kRefused);
}

TEST(MidiNodes, ClientHandleGatesTheGeneralOperations) {
  for (std::int32_t version : {1, 2, 4}) {
    RegisteredClient c(version);
    CEffectMIDIClientRef ref;
    // A handle without a client refuses instead of following a null pointer.
    EXPECT_EQ(ref.Operation11(1), kRefused);
    ref.SetClient(&c.client);
    const std::int32_t from2 = version >= 2 ? 0 : kRefused;
    const std::int32_t from4 = version >= 4 ? 0 : kRefused;
    c.engine.answers["op11"] = -4;  // the engine's status is not the answer
    EXPECT_EQ(ref.Operation11(1), from2) << version;
    EXPECT_EQ(ref.Operation12(1, 2), from2) << version;
    EXPECT_EQ(ref.Operation13(1), from2) << version;
    // Operations 17 and 18 are refused at version 2 and accepted at 4.
    EXPECT_EQ(ref.Operation17(1), from4) << version;
    EXPECT_EQ(ref.Operation18(1, 2, 3), from4) << version;
    // Refused operations must not reach the engine: version 1 logs no calls, version 2 logs three
    // and version 4 logs five.
    EXPECT_EQ(c.engine.calls.size(), static_cast<std::size_t>((version >= 2 ? 3 : 0) + (version >= 4 ? 2 : 0)));
  }
}

TEST(MidiNodes, ResetEmptiesTheClientRecord) {
  RegisteredClient c(6);
  auto node = Direct(&c.client, "Out");
  ASSERT_EQ(node->Register(0, true), 0);
  // The record is emptied while a registered node still refers to it, so the node has to cope with
  // a client that no longer knows it.
  c.client.Reset();
  EXPECT_FALSE(c.client.IsRegistered());
  EXPECT_EQ(c.client.directNodes[0], nullptr);
  // The same rename would be accepted at version 6 with the engine present; after the reset there
  // is none to ask.
  EXPECT_EQ(node->SetName("x"), kRefused);
  // Its destructor finds no place of its own to clear and asks no engine.
  const std::size_t calls = c.engine.calls.size();
  node.reset();
  EXPECT_EQ(c.engine.calls.size(), calls);
}

}  // namespace
