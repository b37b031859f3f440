// Channel claims between instances, the manual address and the shared latency.
#include <gtest/gtest.h>

#include "QuorvinClient.h"
#include "TestHost.h"

namespace {

using quorvintest::Address;
using quorvintest::Host;
using quorvintest::MakePlugin;

TEST(UnitsTest, SecondInstanceOnAChannelIsBusyUntilTheFirstMovesAway) {
  const std::uint32_t unit = Address("127.0.96.1");
  auto first = MakePlugin();
  auto second = MakePlugin();
  ASSERT_TRUE(first && second);
  for (Quorvin* plugin : {first.get(), second.get()}) {
    plugin->setManualAddress(unit);
    plugin->selectUnit(-1);
  }
  EXPECT_FALSE(first->isChannelBusy());
  EXPECT_TRUE(second->isChannelBusy());
  EXPECT_FALSE(first->isChannelFree(0));
  EXPECT_TRUE(second->isChannelFree(0));
  EXPECT_TRUE(first->isChannelFree(16));

  first->setRouting(5);
  EXPECT_FALSE(second->isChannelBusy());
  EXPECT_FALSE(second->isChannelFree(0));
  // Moving onto the other's channel makes the mover the busy one.
  first->setRouting(0);
  EXPECT_TRUE(first->isChannelBusy());
  EXPECT_FALSE(second->isChannelBusy());
}

TEST(UnitsTest, LeavingABusyChannelForABusOrTheMasterClearsTheBusyState) {
  const std::uint32_t unit = Address("127.0.96.2");
  auto first = MakePlugin();
  auto second = MakePlugin();
  ASSERT_TRUE(first && second);
  for (Quorvin* plugin : {first.get(), second.get()}) {
    plugin->setManualAddress(unit);
    plugin->selectUnit(-1);
  }
  ASSERT_TRUE(second->isChannelBusy());
  // Nobody claims a bus or the master: its audio must go out.
  second->setRouting(18);
  EXPECT_FALSE(second->isChannelBusy());

  second->setRouting(0);
  ASSERT_TRUE(second->isChannelBusy());
  // A program that routes to an effect bus, loaded into the busy instance.
  ProgramRecord record = second->workingRecord();
  record.routing = 16;
  ASSERT_EQ(second->setChunk(&record, 120, true), 120);
  EXPECT_FALSE(second->isChannelBusy());
}

TEST(UnitsTest, ManualAddressTextThatDoesNotParseChangesNothing) {
  auto plugin = MakePlugin();
  ASSERT_TRUE(plugin);
  EXPECT_FALSE(plugin->setManualAddressText("192.168.1.x"));
  EXPECT_FALSE(plugin->setManualAddressText(""));
  EXPECT_FALSE(plugin->hasManualAddress());
  ASSERT_TRUE(plugin->setManualAddressText("192.168.1.20"));
  EXPECT_EQ(plugin->getManualAddress(), 0xC0A80114u);
  EXPECT_TRUE(plugin->listsManualAddress());
  // Entering an address selects nothing; with it the instance counts a unit as known.
  EXPECT_EQ(plugin->getConnectionState(), 1);
  plugin->selectUnit(-1);
  EXPECT_EQ(plugin->getConnectionState(), 4);
  EXPECT_EQ(plugin->getUnitAddress(), 0xC0A80114u);
  EXPECT_EQ(plugin->getUnitName(), nullptr);
  plugin->resolveUnit();
  EXPECT_EQ(plugin->getUnitIndex(), -1);

  // A chunk may carry the flag with address 0: no address to list.
  ProgramRecord record = plugin->workingRecord();
  record.manualAddress = 0;
  ASSERT_EQ(plugin->setChunk(&record, 120, true), 120);
  EXPECT_TRUE(plugin->hasManualAddress());
  EXPECT_FALSE(plugin->listsManualAddress());
}

TEST(UnitsTest, LatencyChangeReachesEveryInstance) {
  auto first = MakePlugin();
  auto second = MakePlugin();
  ASSERT_TRUE(first && second);
  first->setBlockSize(256);
  second->setBlockSize(128);
  first->setBufferLatency(4);
  EXPECT_EQ(first->getLatency(), 4u);
  EXPECT_EQ(second->getLatency(), 4u);
  const auto delays = Host().Delays();
  ASSERT_GE(delays.size(), 2u);
  EXPECT_EQ(delays[delays.size() - 2], 4 * 256);
  EXPECT_EQ(delays.back(), 4 * 128);
  EXPECT_EQ(QuorvinClient::BufferLatency(), 4u);
}

TEST(UnitsTest, DestroyingInstancesUnregistersThem) {
  auto first = MakePlugin();
  auto second = MakePlugin();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(QuorvinClient::NumInstances(), 2u);
  second.reset();
  EXPECT_EQ(QuorvinClient::NumInstances(), 1u);
  first.reset();
  EXPECT_EQ(QuorvinClient::NumInstances(), 0u);
  // A new instance after the last one starts its idle work again.
  auto third = MakePlugin();
  ASSERT_TRUE(third);
  EXPECT_NE(third->idleTimerId(), 0u);
}

}  // namespace
