// The unit list fed by a real Avahi daemon: only inside the test network namespace,
// whose private D-Bus scripts/test names in PELORIN_TEST_DBUS. A simulated unit on
// one of the namespace's pool addresses is advertised; it becomes ready only once it
// answered its version, and leaves when it stops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "MDNSBrowser.h"
#include "PelorinDescriptionList.h"
#include "UnitReports.h"
#include "sim/SimUnit.h"
#include "support/WxTestSupport.h"
#include "test_support.h"

using namespace pelremote;
using namespace std::chrono_literals;

namespace {

using testsupport::WaitUntil;

// Taken from the pool scripts/test gives pel1, apart from the other discovery tests.
constexpr const char* kUnitAddress = "10.213.0.20";

class ListOwner : public UnitReports {
 public:
  explicit ListOwner(PelorinDescriptionList& list) : list_(list) {}
  void OnUnitResolved(const wxString& name, std::uint32_t ip) override {
    const wxString text = FormatUnitAddress(ip);
    if (!list_.UpdateIP(name, text)) list_.Add(name, text);
  }
  void OnUnitRemoved(const wxString& name) override {
    std::lock_guard lock(mutex_);
    removed_.push_back(name.ToStdString());
  }
  bool Removed(const std::string& name) {
    std::lock_guard lock(mutex_);
    return std::find(removed_.begin(), removed_.end(), name) != removed_.end();
  }

 private:
  PelorinDescriptionList& list_;
  std::mutex mutex_;
  std::vector<std::string> removed_;
};

void Ready(std::int32_t id, void* user) { static_cast<std::vector<std::int32_t>*>(user)->push_back(id); }

TEST(RemoteDiscoveryAvahi, AUnitIsReadyOnlyAfterItAnsweredAndLeavesWhenItStops) {
  // Streaming clients of other tests would call this unit's patch service: take turns.
  const std::string bus = testsupport::UseRealDnssd();
  if (bus.empty()) return;
  remotetest::StartConsoleToolkit();

  simunit::UnitConfig config;
  config.address = kUnitAddress;
  config.name = "Remote Test " + std::to_string(getpid());
  config.advertise = true;
  config.control.version = "1.8.20090115";
  simunit::SimUnit unit(config);
  // The first version call goes unanswered.
  unit.Control().Script("Pelorin::GetVersionInfo", simunit::ControlReply::Close());
  std::string why;
  ASSERT_TRUE(unit.Start(&why)) << why;

  PelorinDescriptionList list;
  std::vector<std::int32_t> ready;
  list.SetReadyCallback(&Ready, &ready);
  ListOwner owner(list);
  MDNSBrowser browser(&owner);
  // The daemon answered UseRealDnssd: a browser that does not start is the product's fault.
  ASSERT_TRUE(browser.Start()) << "the browser did not start on the daemon at " << bus;

  bool found = false;
  std::int32_t id = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        id = list.FindIdByName(wxString::FromUTF8(config.name), found);
        return found;
      },
      30s))
      << "the unit was never resolved";
  EXPECT_EQ(list.FindById(id)->GetIP(), kUnitAddress);

  list.PollInfo();
  EXPECT_TRUE(ready.empty());
  EXPECT_EQ(list.FindById(id)->GetVersion(), "");
  // A unit that did not answer is left out of the next tick and asked at the one after.
  list.PollInfo();
  EXPECT_TRUE(ready.empty());
  list.PollInfo();
  EXPECT_NE(std::find(ready.begin(), ready.end(), id), ready.end());
  EXPECT_EQ(list.FindById(id)->GetVersion(), "1.8.20090115");

  unit.Stop();
  EXPECT_TRUE(WaitUntil([&] { return owner.Removed(config.name); }, 30s)) << "the unit was never removed";
  browser.Stop();
}

}  // namespace
