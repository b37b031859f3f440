// DNS-SD calls through the scripted driver, the per-name tally the Avahi driver
// uses, and the Avahi driver's answer when no daemon is reachable.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dnssd_instance_tally.h"
#include "test_support.h"
#include "win/dnssd.h"
#include "win/testing/dnssd.h"
#include "win/testing/reset.h"

namespace {

using namespace std::chrono_literals;

// Owns copies of the strings, because the tests read them after the callback has returned. The
// address stays in network byte order, and the thread id shows where the callback ran.
struct SeenEvent {
  win::DNSBrowserEventType type;
  std::string name;
  std::string serviceType;
  std::string domain;
  std::uint32_t ipv4;
  std::thread::id thread;
};

// Collects what a browser reports; the callback may be told to block.
class Collector {
 public:
  // A static function fits the plain callback pointer, and the context brings the collector back.
  // The hook runs before the lock is taken and before the event is recorded, so a blocking hook
  // does not hold up Events(), and an event is counted only once its hook has returned.
  static void Callback(void* context, win::DNSBrowserRef, win::DNSStatus, const win::DNSBrowserEvent* event) {
    auto* self = static_cast<Collector*>(context);
    if (self->onEvent) self->onEvent();
    std::lock_guard guard(self->mutex_);
    self->events_.push_back(
        {event->type, event->name, event->serviceType, event->domain, event->ipv4, std::this_thread::get_id()});
    self->arrived_.notify_all();
  }

  // The condition is checked under the lock before waiting, so events that came earlier count too.
  // True means at least count events, possibly more; false means the time ran out.
  bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = 60s) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
  }
  // Returns a copy made under the lock, since the worker may still be appending.
  std::vector<SeenEvent> Events() {
    std::lock_guard guard(mutex_);
    return events_;
  }

  // Set it before browsing starts: the callback reads it without the lock.
  std::function<void()> onEvent;

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<SeenEvent> events_;
};

// Selects the scripted driver before a test initializes the services, and finalizes afterwards
// even when an assertion ended the test early.
class ScriptedDnssd : public ::testing::Test {
 protected:
  void SetUp() override { win::dnssd::UseDriver(win::dnssd::Driver::kScripted); }
  void TearDown() override { win::DNSServicesFinalize(); }

  // Initializes the services and starts a search that reports to the collector, whose address is
  // the callback context and must stay valid while callbacks can run. The checks are EXPECT
  // because fatal assertions need a function returning void. Type and domain are passed with a
  // trailing dot, while events carry them without it.
  win::DNSBrowserRef Browse(Collector& collector, const char* type = "_quorvin._tcp.") {
    EXPECT_EQ(win::DNSServicesInitialize(win::kDNSFlagAdvertise, 0), win::kDNSNoErr);
    win::DNSBrowserRef browser = nullptr;
    EXPECT_EQ(win::DNSBrowserCreate(0, &Collector::Callback, &collector, &browser), win::kDNSNoErr);
    EXPECT_EQ(win::DNSBrowserStartServiceSearch(browser, win::kDNSBrowserFlagAutoResolve, type, "local."),
              win::kDNSNoErr);
    return browser;
  }
};

TEST_F(ScriptedDnssd, ReportsPresentThenAnnouncedServicesOnTheWorkerThreadInOrder) {
  // Both are announced before the search starts. The first must still be reported, ahead of later
  // news; the second has another service type and must not appear, so six script calls give five
  // events.
  win::dnssd::script::Announce("Studio", 0x0A000007);
  win::dnssd::script::Announce("Other type", 0x0A000008, "_http._tcp");
  Collector collector;
  Browse(collector);
  // Format characters and path parts in a name must arrive unchanged.
  win::dnssd::script::Announce("Stage %s/..", 0x7F000003);
  win::dnssd::script::Announce("Studio", 0x7F000002);
  // A withdrawal is passed on even for a name that was not announced, with address 0.
  win::dnssd::script::Withdraw("Never announced");
  win::dnssd::script::Withdraw("Studio");
  // Delivery happens on another thread, so the list is complete only after this wait.
  ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(60000));

  const auto events = collector.Events();
  ASSERT_EQ(events.size(), 5u);
  const struct {
    win::DNSBrowserEventType type;
    const char* name;
    std::uint32_t hostOrder;
  } expected[] = {
      {win::kDNSBrowserEventTypeResolved, "Studio", 0x0A000007},
      {win::kDNSBrowserEventTypeResolved, "Stage %s/..", 0x7F000003},
      {win::kDNSBrowserEventTypeResolved, "Studio", 0x7F000002},
      {win::kDNSBrowserEventTypeRemoveService, "Never announced", 0},
      {win::kDNSBrowserEventTypeRemoveService, "Studio", 0},
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].type, expected[i].type);
    EXPECT_EQ(events[i].name, expected[i].name);
    EXPECT_EQ(events[i].serviceType, "_quorvin._tcp");
    EXPECT_EQ(events[i].domain, "local");
    // The table holds addresses in host order, as the script takes them; the event holds them in
    // network order.
    EXPECT_EQ(events[i].ipv4, htonl(expected[i].hostOrder));
    EXPECT_NE(events[i].thread, std::this_thread::get_id());
  }
  // Network byte order: 10.0.0.7 has its first octet in the lowest byte.
  const auto* octets = reinterpret_cast<const unsigned char*>(&events[0].ipv4);
  EXPECT_EQ(octets[0], 10);
  EXPECT_EQ(octets[3], 7);
}

// What an earlier test announced is gone once the hooks are reset for the next one.
TEST_F(ScriptedDnssd, AResetEmptiesTheNetwork) {
  win::dnssd::script::Announce("Left over", 0x0A000009);
  win::testing::ResetAll();
  win::dnssd::UseDriver(win::dnssd::Driver::kScripted);
  Collector collector;
  Browse(collector);
  win::dnssd::script::Announce("Fresh", 0x0A00000A);
  ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(60000));
  const auto events = collector.Events();
  // Had "Left over" survived the reset, the search would have reported it as already present and
  // there would be two events.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "Fresh");
}

TEST_F(ScriptedDnssd, CallsAreCheckedBeforeTheyReachTheDriver) {
  Collector collector;
  win::DNSBrowserRef browser = nullptr;
  EXPECT_EQ(win::DNSBrowserCreate(0, &Collector::Callback, &collector, &browser), win::kDNSNotInitializedErr);
  // The browser is null as well, yet the missing initialization is what gets reported: that check
  // comes first.
  EXPECT_EQ(win::DNSBrowserStartServiceSearch(nullptr, win::kDNSBrowserFlagAutoResolve, "_quorvin._tcp", "local"),
            win::kDNSNotInitializedErr);

  ASSERT_EQ(win::DNSServicesInitialize(win::kDNSFlagAdvertise, 0), win::kDNSNoErr);
  // Initializing again while already initialized is a success, not an error.
  EXPECT_EQ(win::DNSServicesInitialize(win::kDNSFlagAdvertise, 0), win::kDNSNoErr);
  EXPECT_EQ(win::DNSBrowserCreate(0, nullptr, nullptr, &browser), win::kDNSBadParamErr);
  ASSERT_EQ(win::DNSBrowserCreate(0, &Collector::Callback, &collector, &browser), win::kDNSNoErr);

  // Its address is a non-null pointer that the library never handed out as a browser.
  int stranger = 0;
  EXPECT_EQ(win::DNSBrowserStartServiceSearch(reinterpret_cast<win::DNSBrowserRef>(&stranger),
                                              win::kDNSBrowserFlagAutoResolve, "_quorvin._tcp", "local"),
            win::kDNSBadReferenceErr);
  EXPECT_EQ(win::DNSBrowserStartServiceSearch(browser, 0, "_quorvin._tcp", "local"), win::kDNSUnsupportedErr);
  EXPECT_EQ(win::DNSBrowserStartServiceSearch(browser, win::kDNSBrowserFlagAutoResolve, nullptr, "local"),
            win::kDNSBadParamErr);
  // The refused starts above must leave the browser unstarted, or this one would fail. Once it is
  // searching, a second start is a state error.
  EXPECT_EQ(win::DNSBrowserStartServiceSearch(browser, win::kDNSBrowserFlagAutoResolve, "_quorvin._tcp", "local"),
            win::kDNSNoErr);
  EXPECT_EQ(win::DNSBrowserStartServiceSearch(browser, win::kDNSBrowserFlagAutoResolve, "_quorvin._tcp", "local"),
            win::kDNSBadStateErr);

  win::DNSRegistrationRef registration = nullptr;
  // An empty name is refused, and the output reference stays null.
  EXPECT_EQ(win::DNSRegistrationCreate("", "_quorvin._tcp", "local", 51000, 1, &registration), win::kDNSBadParamErr);
  EXPECT_EQ(registration, nullptr);
}

// Holds the worker inside a callback while the main thread finalizes. The three flags are atomic
// because the worker, the main thread and the releaser share them.
TEST_F(ScriptedDnssd, FinalizeWaitsForARunningCallbackAndIsRefusedInsideOne) {
  std::atomic<bool> release{false};
  std::atomic<bool> inside{false};
  std::atomic<bool> callbackDone{false};
  Collector collector;
  collector.onEvent = [&] {
    inside = true;
    // From the worker it must return at once instead of joining itself.
    win::DNSServicesFinalize();
    // A limit of its own lets the callback end even if the release never comes, so a fault shows
    // as a failed check rather than a hang.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!release && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    callbackDone = true;
  };
  Browse(collector);
  win::dnssd::script::Announce("Studio", 0x7F000002);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!inside && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  // The callback must be running before Finalize is called; otherwise there would be nothing to
  // wait for.
  ASSERT_TRUE(inside);

  // The main thread is about to block in Finalize, so another thread has to release the callback.
  // The 50 ms give Finalize time to begin waiting first.
  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    release = true;
  });
  win::DNSServicesFinalize();
  // Set as the hook's last step, so it is true here only if Finalize returned after the hook had
  // finished.
  EXPECT_TRUE(callbackDone);
  releaser.join();

  // Nothing reaches a finalized browser.
  win::dnssd::script::Announce("Late", 0x7F000004);
  EXPECT_TRUE(win::dnssd::script::WaitUntilDelivered(60000));
  // The one event is "Studio", recorded when its hook returned; "Late" adds nothing.
  EXPECT_EQ(collector.Events().size(), 1u);
}

TEST_F(ScriptedDnssd, ARegistrationIsResolvedWhileItLastsAndRemovedWhenReleased) {
  Collector collector;
  Browse(collector);
  win::DNSRegistrationRef registration = nullptr;
  ASSERT_EQ(win::DNSRegistrationCreate("Unit A", "_quorvin._tcp.", "local.", 51000, 0x0AD50001, &registration),
            win::kDNSNoErr);
  // Waiting for the first event before releasing makes sure the registration was seen as resolved
  // before it goes away.
  ASSERT_TRUE(collector.WaitFor(1));
  win::DNSRegistrationRelease(registration);
  ASSERT_TRUE(collector.WaitFor(2));
  const auto events = collector.Events();
  EXPECT_EQ(events[0].type, win::kDNSBrowserEventTypeResolved);
  EXPECT_EQ(events[0].name, "Unit A");
  EXPECT_EQ(events[0].ipv4, htonl(0x0AD50001));
  EXPECT_EQ(events[1].type, win::kDNSBrowserEventTypeRemoveService);
  EXPECT_EQ(events[1].name, "Unit A");
}

TEST(AvahiDnssd, NoDaemonReachableIsAFailureNotAHang) {
  // A bus address where nothing listens; the machine's own bus is never asked.
  const std::string bus = "unix:path=" + testsupport::WinRoot() + "/no-bus";
  // Set before initialization, which is when the driver tries to reach the daemon.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
  win::dnssd::UseDriver(win::dnssd::Driver::kAvahi);
  EXPECT_EQ(win::DNSServicesInitialize(win::kDNSFlagAdvertise, 0), win::kDNSServiceNotRunningErr);
  win::DNSBrowserRef browser = nullptr;
  // After the failed initialization the two calls differ: creating a browser says not initialized,
  // while a registration repeats that the service is not running.
  EXPECT_EQ(win::DNSBrowserCreate(0, &Collector::Callback, nullptr, &browser), win::kDNSNotInitializedErr);
  win::DNSRegistrationRef registration = nullptr;
  EXPECT_EQ(win::DNSRegistrationCreate("Unit", "_quorvin._tcp", "local", 51000, 0x0AD50001, &registration),
            win::kDNSServiceNotRunningErr);
  EXPECT_EQ(registration, nullptr);
  win::DNSServicesFinalize();
}

// The tally counts the interfaces on which a name is seen and remembers the address last reported.
// Resolved answers true when a present name has a new address; Removed answers true when the last
// instance goes.
TEST(DnssdInstanceTally, ReportsOncePerNameAndRemovesWithTheLastInstance) {
  win::dnssd_internal::InstanceTally tally;
  tally.Added("Studio");  // pel0
  tally.Added("Studio");  // pel1
  tally.Added("studio");  // another unit: names are exact
  // "Studio" now counts two instances. Address 1 is news once, the same address again is not, and
  // address 2 is news because it differs from the remembered 1.
  EXPECT_TRUE(tally.Resolved("Studio", 1));
  EXPECT_FALSE(tally.Resolved("Studio", 1));  // the same unit on the other interface
  EXPECT_TRUE(tally.Resolved("Studio", 2));   // moved
  EXPECT_TRUE(tally.Resolved("studio", 2));
  EXPECT_FALSE(tally.Removed("Studio"));  // still seen on one interface
  // One of two instances is gone, but the name is still present and address 2 is still remembered,
  // so there is nothing to report.
  EXPECT_FALSE(tally.Resolved("Studio", 2));
  EXPECT_TRUE(tally.Removed("Studio"));
  // The count is already zero, so a further removal must not be reported twice.
  EXPECT_FALSE(tally.Removed("Studio"));
  EXPECT_FALSE(tally.Resolved("Studio", 2));  // a late answer for a gone name
  EXPECT_FALSE(tally.Removed("Unknown"));
  tally.Added("Studio");
  // Address 2 was the last one reported before the name vanished; it is news again because
  // removing the last instance also forgot the address.
  EXPECT_TRUE(tally.Resolved("Studio", 2));  // back again: reported afresh
}

}  // namespace
