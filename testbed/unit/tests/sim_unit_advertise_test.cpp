// The unit's DNS-SD advertisement through the scripted network: resolved to the
// unit's own address while it runs, removed when it stops.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "sim/SimUnit.h"
#include "testing/AllocateUnitAddress.h"
#include "win/dnssd.h"
#include "win/testing/dnssd.h"

namespace {

// Owns its copy of the name, so an entry does not depend on the event handed to Record.
struct Seen {
  win::DNSBrowserEventType type;
  std::string name;
  std::uint32_t hostOrder;
};

// Guards seen, since Record may be called on a thread other than the test's.
std::mutex seenMutex;
std::vector<Seen> seen;

void Record(void*, win::DNSBrowserRef, win::DNSStatus, const win::DNSBrowserEvent* event) {
  std::lock_guard guard(seenMutex);
  seen.push_back({event->type, event->name, ntohl(event->ipv4)});
}

TEST(SimUnitAdvertise, IsResolvedToTheUnitsAddressWhileRunningAndRemovedOnStop) {
  {
    // What an earlier case in this process saw is not this case's.
    std::lock_guard guard(seenMutex);
    seen.clear();
  }
  win::dnssd::UseDriver(win::dnssd::Driver::kScripted);
  ASSERT_EQ(win::DNSServicesInitialize(win::kDNSFlagAdvertise, 0), win::kDNSNoErr);
  win::DNSBrowserRef browser = nullptr;
  ASSERT_EQ(win::DNSBrowserCreate(0, Record, nullptr, &browser), win::kDNSNoErr);
  // Searching starts before the unit does, so its arrival and its removal both reach Record as
  // they happen.
  ASSERT_EQ(win::DNSBrowserStartServiceSearch(browser, win::kDNSBrowserFlagAutoResolve, "_quorvin._tcp.", "local"),
            win::kDNSNoErr);

  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  config.name = "Studio";
  config.advertise = true;
  simunit::SimUnit unit(config);
  std::string why;
  ASSERT_TRUE(unit.Start(&why)) << why;
  EXPECT_TRUE(unit.Advertising());
  unit.Stop();
  EXPECT_FALSE(unit.Advertising());
  // Both events must have reached Record before the library is finalized and the entries are
  // counted.
  ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(5000));
  win::DNSServicesFinalize();

  // Taken only after the wait: held any earlier, it would block Record and the delivery with it.
  std::lock_guard guard(seenMutex);
  // With auto-resolve the arrival is a single Resolved event carrying the address, so the run
  // gives two entries.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, win::kDNSBrowserEventTypeResolved);
  EXPECT_EQ(seen[0].name, "Studio");
  EXPECT_EQ(seen[0].hostOrder, unit.AddressValue());
  EXPECT_EQ(seen[1].type, win::kDNSBrowserEventTypeRemoveService);
  EXPECT_EQ(seen[1].name, "Studio");
}

// The address is allocated and advertising is on as in the case above, so the empty name is what
// makes Start fail.
TEST(SimUnitAdvertise, AUnitWithoutANameDoesNotStart) {
  win::dnssd::UseDriver(win::dnssd::Driver::kScripted);
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  config.name.clear();
  config.advertise = true;
  simunit::SimUnit unit(config);
  std::string why;
  EXPECT_FALSE(unit.Start(&why));
  EXPECT_NE(why.find("no name"), std::string::npos) << why;
  EXPECT_FALSE(unit.Running());
}

}  // namespace
