// The server list behind the QuorvinServerList exports, fed by the scripted
// discovery driver on its worker thread, and the streaming client's unit-list
// handler. Each test starts with a fresh list.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DiscoveryShutdown.h"
#include "QuorvinClientObject.h"
#include "QuorvinServerList.h"
#include "QuorvinXMLRPC.h"
#include "support/FakeInstance.h"
#include "support/PatchTestUnit.h"
#include "test_support.h"
#include "testing/QuorvinClientHooks.h"
#include "win/dnssd.h"
#include "win/testing/dnssd.h"

namespace {

constexpr std::uint32_t kDeliveryDeadlineMs = 5000;

// What the list looked like each time the callback ran.
std::mutex seenMutex;
std::vector<std::vector<std::string>> seenLists;

std::string NameAt(std::int16_t index) {
  char buffer[65] = {};
  QuorvinServerList::GetServerName(index, buffer, 64);
  return buffer;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (std::int16_t i = 0; static_cast<std::uint32_t>(i) < QuorvinServerList::GetNumberOfServers(); ++i) {
    names.push_back(NameAt(i));
  }
  return names;
}

void RecordList() {
  const auto names = Names();
  std::lock_guard guard(seenMutex);
  seenLists.push_back(names);
}

std::vector<std::vector<std::string>> SeenLists() {
  std::lock_guard guard(seenMutex);
  return seenLists;
}

class ServerList : public testing::Test {
 protected:
  void SetUp() override {
    win::dnssd::UseDriver(win::dnssd::Driver::kScripted);
    QuorvinClientTesting::FreshServerList();
    ASSERT_EQ(QuorvinServerList::GetNumberOfServers(), 0u);
    // What an earlier case in this process saw is not this case's.
    std::lock_guard guard(seenMutex);
    seenLists.clear();
  }
  void TearDown() override { QuorvinServerList::StopRendezvous(); }

  static void Deliver() { ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(kDeliveryDeadlineMs)); }
};

TEST_F(ServerList, KeepsFirstResolvedOrderReplacesAddressesAndRunsTheCallbackAfterEachChange) {
  QuorvinServerList::SetListChangedCallback(RecordList);
  win::dnssd::script::Announce("Studio", 0x0A000007);
  win::dnssd::script::Announce("studio", 0x7F000003);  // differs in case only: another unit
  win::dnssd::script::Announce("Studio", 0x7F000002);  // resolved again: newer address
  win::dnssd::script::Withdraw("Ghost");               // never listed
  win::dnssd::script::Withdraw("studio");
  Deliver();

  ASSERT_EQ(QuorvinServerList::GetNumberOfServers(), 1u);
  EXPECT_EQ(NameAt(0), "Studio");
  EXPECT_EQ(QuorvinServerList::GetServerIP(0), 0x7F000002u);
  EXPECT_TRUE(QuorvinServerList::Resolved(0));
  char domain[16] = {};
  QuorvinServerList::GetDomainName(0, domain, sizeof domain);
  EXPECT_STREQ(domain, "local");

  using Names = std::vector<std::string>;
  const std::vector<Names> expected = {
      {"Studio"}, {"Studio", "studio"}, {"Studio", "studio"}, {"Studio", "studio"}, {"Studio"}};
  EXPECT_EQ(SeenLists(), expected);
}

TEST_F(ServerList, AddressesAreInHostOrder) {
  win::dnssd::script::Announce("Studio", 0x0A000007);
  Deliver();
  // 10.0.0.7: the first octet is the most significant byte.
  EXPECT_EQ(QuorvinServerList::GetServerIP(0), 0x0A000007u);
}

TEST_F(ServerList, IndexesOutsideTheListAnswerDefaultsAndLeaveBuffersAlone) {
  win::dnssd::script::Announce("Studio", 0x7F000002);
  Deliver();
  ASSERT_EQ(QuorvinServerList::GetNumberOfServers(), 1u);
  for (const std::int16_t index : {std::int16_t{-1}, std::int16_t{1}, std::int16_t{32767}, std::int16_t{-32768}}) {
    SCOPED_TRACE(index);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    QuorvinServerList::GetServerName(index, buffer, sizeof buffer);
    QuorvinServerList::GetDomainName(index, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "########");
    EXPECT_EQ(QuorvinServerList::GetServerIP(index), 0u);
    EXPECT_FALSE(QuorvinServerList::Resolved(index));
  }
}

TEST_F(ServerList, CopiesNamesLikeStrncpy) {
  win::dnssd::script::Announce("Studio", 0x7F000002);
  Deliver();
  const struct {
    std::int16_t length;
    const char* bytes;  // the 8-byte buffer afterwards
  } cases[] = {
      {3, "Stu#####"},    // cut, not terminated
      {6, "Studio##"},    // fills the buffer exactly: no NUL
      {8, "Studio\0\0"},  // shorter: padded with NULs
      {0, "########"},    // nothing to copy into
      {-5, "########"},   // a negative length copies nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    QuorvinServerList::GetServerName(0, buffer, c.length);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(c.bytes, sizeof buffer));
  }
}

TEST_F(ServerList, StopRendezvousEndsBrowsingAndKeepsTheEntries) {
  win::dnssd::script::Announce("Studio", 0x7F000002);
  Deliver();
  QuorvinServerList::StopRendezvous();
  QuorvinServerList::StopRendezvous();  // already stopped: nothing happens
  win::dnssd::script::Announce("Stage", 0x7F000003);
  win::dnssd::script::Withdraw("Studio");
  Deliver();
  EXPECT_EQ(Names(), std::vector<std::string>{"Studio"});
}

TEST_F(ServerList, TheClientsHandlerTellsEveryRegisteredInstance) {
  FakeInstance first, second;
  QuorvinClient::QuorvinClient client;
  client.AddInstance(&first);
  client.AddInstance(&second);
  // Nothing listens there, so the patch refresh fails at once.
  win::dnssd::script::Announce("Studio", 0x7F0000FE);
  Deliver();
  EXPECT_EQ(first.serverListChangedCalls, 1);
  EXPECT_EQ(second.serverListChangedCalls, 1);

  client.RemoveInstance(&second);
  win::dnssd::script::Withdraw("Studio");
  Deliver();
  EXPECT_EQ(first.serverListChangedCalls, 2);
  EXPECT_EQ(second.serverListChangedCalls, 1);

  // After the exit-time teardown discovery is stopped and nothing is called.
  client.Shutdown();
  win::dnssd::script::Announce("Stage", 0x7F0000FD);
  Deliver();
  EXPECT_EQ(first.serverListChangedCalls, 2);
}

TEST_F(ServerList, ADestroyedClientIsNoLongerServed) {
  FakeInstance instance;
  {
    QuorvinClient::QuorvinClient client;
    client.AddInstance(&instance);
    win::dnssd::script::Announce("Studio", 0x7F0000FE);
    Deliver();
    client.RemoveInstance(&instance);
  }
  // The handler stays registered with the list; it must not reach the freed client.
  win::dnssd::script::Announce("Stage", 0x7F0000FD);
  Deliver();
  EXPECT_EQ(instance.serverListChangedCalls, 1);
  EXPECT_EQ(QuorvinServerList::GetNumberOfServers(), 2u);
}

// A person removes every instance from a session, switches a unit on, and adds an
// instance: the unit is found, and the new instance hears of it.
TEST_F(ServerList, AnInstanceAddedAfterTheLastOneLeftFindsAUnitSwitchedOnMeanwhile) {
  FakeInstance first, later;
  QuorvinClient::QuorvinClient client;
  client.AddInstance(&first);
  client.RemoveInstance(&first);
  // As the plug-in does with its last instance.
  QuorvinServerList::StopRendezvous();
  QuorvinClientTesting::WaitUntilDiscoveryStopped();
  win::dnssd::script::Announce("Studio", 0x7F0000FE);

  client.AddInstance(&later);
  Deliver();
  EXPECT_EQ(Names(), std::vector<std::string>{"Studio"});
  EXPECT_EQ(later.serverListChangedCalls, 1);
  client.RemoveInstance(&later);
}

// A host may add an instance on one thread while it removes the last other one on
// another: a stop asked for on the strength of "no instances left" must not end the
// browsing the newer instance needs.
TEST_F(ServerList, AStopWhileAnInstanceIsRegisteredKeepsBrowsing) {
  FakeInstance instance;
  QuorvinClient::QuorvinClient client;
  client.AddInstance(&instance);
  QuorvinServerList::StopRendezvous();
  win::dnssd::script::Announce("Stage", 0x7F0000FD);
  Deliver();
  EXPECT_EQ(Names(), std::vector<std::string>{"Stage"});
  client.RemoveInstance(&instance);
}

// The plug-in stops discovery with its last instance, on the host's thread, while the
// worker may be refreshing the patches of a unit that does not answer.
TEST_F(ServerList, StopRendezvousReturnsWhileARefreshWaitsForASlowUnit) {
  using namespace std::chrono_literals;
  // The refresh's exchange ends only when the unit lets it go.
  QuorvinXMLRPC::ExchangeLimits patient;
  patient.readTimeoutMicroseconds = 600'000'000;
  patient.exchangeDeadline = 10min;
  QuorvinXMLRPC::SetLimits(patient);
  std::unique_ptr<simunit::SimUnit> unit = StartPatchUnit();
  ASSERT_TRUE(unit);
  unit->Patches().Script("", simunit::PatchReply::Stall(), 0);
  FakeInstance instance;
  QuorvinClient::QuorvinClient client;
  client.AddInstance(&instance);
  win::dnssd::script::Announce("Slow", unit->AddressValue());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !unit->Patches().Requests().empty(); }, 60000ms))
      << "the refresh never asked the unit";

  client.RemoveInstance(&instance);
  auto stop = std::async(std::launch::async, [] { QuorvinServerList::StopRendezvous(); });
  // Only a safety net: the stop returns at once.
  const bool returned = stop.wait_for(30s) == std::future_status::ready;
  const std::size_t requests = unit->Patches().Requests().size();
  // The unit lets go; the worker ends by itself.
  unit->Stop();
  stop.wait();
  EXPECT_TRUE(returned) << "the stop waited for the unit";
  EXPECT_EQ(requests, 1u) << "the refresh was no longer waiting";
  StopDiscoveryAndWait();
  QuorvinXMLRPC::SetLimits({});
}

}  // namespace
