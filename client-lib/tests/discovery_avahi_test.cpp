// Unit discovery through a real Avahi daemon: only inside the test network namespace,
// whose private D-Bus scripts/test names in PELORIN_TEST_DBUS. A simulated unit on
// the namespace's veth address is advertised, resolved into the server list and
// removed again when it stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "QuorvinClientObject.h"
#include "QuorvinServerList.h"
#include "sim/SimUnit.h"
#include "support/FakeInstance.h"
#include "test_support.h"
#include "win/dnssd.h"
#include "win/testing/dnssd.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kUnitAddress = "10.213.0.1";
// The same address as kUnitAddress, first octet in the top byte: 10 is 0x0A, 213 is 0xD5, then 0
// and 1. The two must change together.
constexpr std::uint32_t kUnitAddressValue = 0x0AD50001;

// Asks `done` before it looks at the clock, so a condition that already holds succeeds even with a
// zero timeout. The wait can overrun the deadline by one sleep and one call of `done`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The list index of the unit with that exact name; -1 when it is not listed.
int FindUnit(const std::string& name) {
  for (std::int16_t i = 0; static_cast<std::uint32_t>(i) < QuorvinServerList::GetNumberOfServers(); ++i) {
    // One byte more than the length passed on, and zeroed, so a name that fills all 64 bytes still
    // ends for the comparison.
    char buffer[65] = {};
    QuorvinServerList::GetServerName(i, buffer, 64);
    if (name == buffer) return i;
  }
  return -1;
}

TEST(DiscoveryAvahi, AnAdvertisedUnitIsListedAndDroppedWhenItStops) {
  const char* bus = std::getenv("PELORIN_TEST_DBUS");
  if (!bus || !*bus) {
    GTEST_SKIP() << "no private D-Bus with Avahi: PELORIN_TEST_DBUS is unset (scripts/test starts both inside its "
                    "network namespace)";
  }
  // Set before the first call into the driver, because D-Bus clients take the system bus address
  // from this variable when they connect.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", bus, 1);
  win::dnssd::UseDriver(win::dnssd::Driver::kAvahi);
  // Only a probe: it is closed again at once, and its status decides between skipping and running.
  const win::DNSStatus reachable = win::DNSServicesInitialize(win::kDNSFlagAdvertise, 0);
  win::DNSServicesFinalize();
  if (reachable != win::kDNSNoErr)
    GTEST_SKIP() << "Avahi is not reachable on " << bus << " (status " << reachable << ")";
  std::string turnWhy;
  ASSERT_TRUE(testsupport::TakeRealDnssdTurn(bus, &turnWhy)) << turnWhy;

  simunit::UnitConfig config;
  config.address = kUnitAddress;
  // The process id keeps units of test processes running side by side apart, since FindUnit goes
  // by the exact name.
  config.name = "Discovery Test " + std::to_string(getpid());
  config.advertise = true;
  simunit::SimUnit unit(config);
  std::string why;
  ASSERT_TRUE(unit.Start(&why)) << why;

  FakeInstance instance;
  QuorvinClient::QuorvinClient client;
  client.AddInstance(&instance);

  // Asserted, not expected: the lookups below would otherwise run with index -1.
  ASSERT_TRUE(WaitUntil([&] { return FindUnit(config.name) >= 0; }, 30s)) << "the unit was never resolved";
  const int index = FindUnit(config.name);
  EXPECT_EQ(QuorvinServerList::GetServerIP(static_cast<std::int16_t>(index)), kUnitAddressValue);
  EXPECT_TRUE(QuorvinServerList::Resolved(static_cast<std::int16_t>(index)));
  EXPECT_TRUE(WaitUntil([&] { return instance.serverListChangedCalls > 0; }, 10s));

  // Taken before the stop, so the calls made for the unit's arrival cannot pass for the one its
  // removal must bring.
  const int callsBeforeStop = instance.serverListChangedCalls;
  unit.Stop();
  EXPECT_TRUE(WaitUntil([&] { return FindUnit(config.name) < 0; }, 30s)) << "the unit was never removed";
  EXPECT_TRUE(WaitUntil([&] { return instance.serverListChangedCalls > callsBeforeStop; }, 10s));

  client.RemoveInstance(&instance);
  client.Shutdown();
}

}  // namespace
