// Unit descriptions, the unit list and its version poll, and discovery through the
// scripted DNS-SD network.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MDNSBrowser.h"
#include "PelorinDescriptionList.h"
#include "PelorinXMLRPC.h"
#include "UnitAddressRules.h"
#include "UnitReports.h"
#include "VersionNumber.h"
#include "VersionCalls.h"
#include "sim/SimUnit.h"
#include "sim/UnitAddress.h"
#include "support/WxTestSupport.h"
#include "testing/AllocateUnitAddress.h"
#include "win/dnssd.h"
#include "win/testing/dnssd.h"

using namespace pelremote;

namespace {

TEST(VersionNumberTest, ComparesFieldByFieldAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"1.9", "1.8.20081231", 1},
      {"1.8.20090115", "1.8.20081231", 1},
      {"1.8.20081231", "1.8.20081231", 0},
      {"1.10.1", "1.8.20081231", 1},
      {"1.7.5", "1.7.99999999", -1},
      {"1.8.1", "1.7.99999999", 1},
      {"1.7", "1.7.0", 0},
      {"", "0", 0},
      {"abc", "0.0", 0},
      {"2.0", "1.99", 1},
  };
  for (const auto& c : cases) {
    const int result = CompareVersions(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(PelorinDescriptionTest, DriveNameFollowsTheVersion) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.8", "Studio HD"},    {"1.10", "Studio HD"}, {"2.0", "Studio HD"},  {"1.8.20090115", "Studio HD"},
      {"1.7.9", "Hard Drive"}, {"", "Hard Drive"},    {"abc", "Hard Drive"}, {"0.9", "Hard Drive"},
  };
  for (const auto& [version, drive] : cases) {
    PelorinDescription d(1, "Studio", "10.0.0.7");
    d.SetInfo(version, "");
    EXPECT_EQ(d.GetDriveName(), drive) << version;
    EXPECT_EQ(d.GetHost(), "10.0.0.7");
  }
}

TEST(DiscoveredAddressTest, NetworkOrderIsConvertedOnce) {
  EXPECT_EQ(FormatUnitAddress(0), "");
  EXPECT_EQ(FormatUnitAddress(htonl(0x0A000007)), "10.0.0.7");
  EXPECT_EQ(FormatUnitAddress(htonl(0xC0A80101)), "192.168.1.1");
  for (const std::uint32_t none : {0x00000000u, 0x00010203u, 0xE00000FBu, 0xEFFFFFFAu, 0xFFFFFFFFu})
    EXPECT_EQ(FormatUnitAddress(htonl(none)), "") << std::hex << none;
}

// Typed text names the address every call of an action goes to: a name is resolved once,
// here, and addresses no unit can have are refused.
TEST(TypedAddressTest, NamesAreResolvedOnceAndAddressesNoUnitCanHaveAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"127.0.0.1:1", "127.0.0.1:1"},
      {"010.000.000.007", "10.0.0.7"},
      {"localhost", "127.0.0.1"},
      {"0.0.0.0", ""},
      {"0.1.2.3:1", ""},
      {"224.0.0.251", ""},
      {"239.255.255.250", ""},
      {"255.255.255.255", ""},
      {"256.1.1.1:1", ""},
  };
  for (const auto& [typed, address] : cases) EXPECT_EQ(TypedUnitAddress(typed), address) << typed;
}

TEST(PelorinDescriptionListTest, IdsAndNames) {
  PelorinDescriptionList list;
  const auto a = list.Add("Studio", "10.0.0.7");
  const auto b = list.Add("studio", "10.0.0.8");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  bool found = false;
  EXPECT_EQ(list.FindIdByName("studio", found), 2);
  EXPECT_TRUE(found);
  EXPECT_EQ(list.FindIdByName("STUDIO", found), 0);
  EXPECT_FALSE(found);
  // Re-resolved under the same name: same id, newer address.
  EXPECT_TRUE(list.UpdateIP("Studio", "10.0.0.9"));
  EXPECT_EQ(list.FindById(a)->GetIP(), "10.0.0.9");
  list.RemoveById(a);
  EXPECT_FALSE(list.FindById(a));
  // Ids are never reused.
  EXPECT_EQ(list.Add("Studio", "10.0.0.7"), 3);
  list.RemoveUnreadyByName("studio");
  EXPECT_FALSE(list.FindById(b));
}

class PollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remotetest::StartConsoleToolkit();
    PelorinXMLRPC::Timeouts() = {};
  }
  void TearDown() override { PelorinXMLRPC::Timeouts() = {}; }
  static void Ready(std::int32_t id, void* user) { static_cast<std::vector<std::int32_t>*>(user)->push_back(id); }
};

TEST_F(PollTest, AUnitBecomesReadyOnlyAfterItAnswered) {
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  config.control.version = "2.0";
  config.control.model = "OramelBox";
  simunit::SimUnit unit(config);
  ASSERT_TRUE(unit.Start());
  // A second address where nothing listens: refused at once.
  const std::string ghost = simunit::AllocateUnitAddress();

  PelorinDescriptionList list;
  std::vector<std::int32_t> ready;
  list.SetReadyCallback(&PollTest::Ready, &ready);
  int afterPolls = 0;
  list.SetAfterPoll([&] {
    EXPECT_FALSE(PelorinDescriptionList::Polling());
    ++afterPolls;
  });
  const auto ghostId = list.Add("Ghost", ghost);
  const auto studioId = list.Add("Studio", config.address);

  list.PollInfo();
  EXPECT_EQ(ready, std::vector<std::int32_t>{studioId});
  EXPECT_EQ(list.FindById(studioId)->GetVersion(), "2.0");
  EXPECT_EQ(list.FindById(studioId)->GetModel(), "OramelBox");
  EXPECT_EQ(list.FindById(ghostId)->GetVersion(), "");
  EXPECT_EQ(unit.Control().Count("Pelorin::GetVersionInfo"), 1u);

  // The next tick asks only the silent unit again.
  list.PollInfo();
  EXPECT_EQ(ready.size(), 1u);
  EXPECT_EQ(unit.Control().Count("Pelorin::GetVersionInfo"), 1u);
  EXPECT_EQ(afterPolls, 2);
}

// While the poll waits for a silent unit, discovery reports another: the report is not
// held up by the poll, and the unit it adds is asked in the same poll. The silent unit's
// call ends only when the report has been made; the response wait is a safety net.
TEST_F(PollTest, DiscoveryGoesOnWhileAPollWaitsForAnAnswer) {
  using namespace std::chrono_literals;
  simunit::UnitConfig silentConfig;
  silentConfig.address = simunit::AllocateUnitAddress();
  simunit::SimUnit silent(silentConfig);
  ASSERT_TRUE(silent.Start());
  silent.Control().Script("", simunit::ControlReply::Stall());
  simunit::UnitConfig stageConfig;
  stageConfig.address = simunit::AllocateUnitAddress();
  simunit::SimUnit stage(stageConfig);
  ASSERT_TRUE(stage.Start());
  PelorinXMLRPC::Timeouts().pollWait = 20s;

  PelorinDescriptionList list;
  std::vector<std::int32_t> ready;
  list.SetReadyCallback(&PollTest::Ready, &ready);
  list.Add("Silent", silentConfig.address);
  std::int32_t stageId = 0;
  std::thread discovery([&] {
    silent.Control().WaitForCalls(1, 20s);
    stageId = list.Add("Stage", stageConfig.address);
    silent.Control().Stop();
  });
  list.PollInfo();
  discovery.join();
  EXPECT_EQ(ready, std::vector<std::int32_t>{stageId});
  EXPECT_EQ(list.FindById(stageId)->GetVersion(), "1.8.20090115");
}

// A peer on the control port that accepts every connection and never answers. The
// kernel completes a connection before the client's connect returns, so the ones
// accepted right after a poll are exactly those that poll made.
class SilentPeer {
 public:
  explicit SilentPeer(const std::string& address) : address_(address) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(PelorinXMLRPC::kControlPort);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 64) == 0;
  }
  ~SilentPeer() {
    for (const int fd : accepted_) ::close(fd);
    ::close(fd_);
  }
  bool Listening() const { return listening_; }
  const std::string& Address() const { return address_; }
  // The connections made since the last call; they stay open, unanswered.
  std::size_t Accept() {
    std::size_t count = 0;
    for (int fd; (fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++count) accepted_.push_back(fd);
    return count;
  }
  // Of the connections accepted, those the client has not closed (what it sent is read).
  std::size_t StillOpen() {
    std::size_t open = 0;
    for (const int fd : accepted_) {
      char bytes[4096];
      ssize_t count = 0;
      while ((count = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT)) > 0) {
      }
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ++open;
    }
    return open;
  }

 private:
  std::string address_;
  int fd_ = -1;
  bool listening_ = false;
  std::vector<int> accepted_;
};

// A unit that accepts and never answers is asked at ticks 1, 3, 7, 15, 31 ...: the gap
// doubles at every silence. Once it answers it becomes ready at its next due tick.
TEST_F(PollTest, ASilentUnitIsAskedLessAndLessOften) {
  using namespace std::chrono_literals;
  const std::string address = simunit::AllocateUnitAddress();
  auto peer = std::make_unique<SilentPeer>(address);
  ASSERT_TRUE(peer->Listening());
  // Only the poll's own short wait ends each call.
  PelorinXMLRPC::Timeouts().pollWait = 50ms;

  PelorinDescriptionList list;
  std::vector<std::int32_t> ready;
  list.SetReadyCallback(&PollTest::Ready, &ready);
  const auto id = list.Add("Silent", address);
  std::vector<int> askedAt;
  for (int tick = 1; tick <= 40; ++tick) {
    list.PollInfo();
    if (peer->Accept() > 0) askedAt.push_back(tick);
  }
  EXPECT_EQ(askedAt, (std::vector<int>{1, 3, 7, 15, 31}));

  // The unit wakes up at the same address: asked at its next due tick (63), it is ready.
  peer.reset();
  simunit::UnitConfig config;
  config.address = address;
  simunit::SimUnit unit(config);
  ASSERT_TRUE(unit.Start());
  // The unit answers: the wait is only a safety net now, however slow the machine.
  PelorinXMLRPC::Timeouts().pollWait = 10s;
  for (int tick = 41; tick <= 63; ++tick) list.PollInfo();
  EXPECT_EQ(ready, std::vector<std::int32_t>{id});
  EXPECT_EQ(unit.Control().Count("Pelorin::GetVersionInfo"), 1u);
}

// Ten units that accept and never answer are listed ahead of one that answers: the poll
// asks them all at once, and the answering unit is ready while every silent call still
// waits. Asked in turn, each silent unit would have held it up for the poll's whole wait.
TEST_F(PollTest, SilentUnitsHoldUpNoAnsweringUnit) {
  using namespace std::chrono_literals;
  struct Seen {
    PelorinDescriptionList list;
    std::vector<std::unique_ptr<SilentPeer>> silent;
    std::vector<std::int32_t> ready;
    std::vector<std::size_t> asked;
    std::vector<std::size_t> waiting;
  } seen;
  for (int i = 0; i < 10; ++i) {
    seen.silent.push_back(std::make_unique<SilentPeer>(simunit::AllocateUnitAddress()));
    ASSERT_TRUE(seen.silent.back()->Listening());
    seen.list.Add(wxString::Format("Silent %d", i), seen.silent.back()->Address());
  }
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  simunit::SimUnit unit(config);
  ASSERT_TRUE(unit.Start());
  const auto studioId = seen.list.Add("Studio", config.address);
  // A safety net only: no silent call may end before the answering unit is ready.
  PelorinXMLRPC::Timeouts().pollWait = 10s;

  seen.list.SetReadyCallback(
      [](std::int32_t id, void* user) {
        auto& seen = *static_cast<Seen*>(user);
        seen.ready.push_back(id);
        for (const auto& peer : seen.silent) {
          seen.asked.push_back(peer->Accept());
          seen.waiting.push_back(peer->StillOpen());
        }
        // What was to be seen is seen: the poll gives the silent calls up.
        seen.list.StopInfoTimer();
      },
      &seen);
  seen.list.PollInfo();
  EXPECT_EQ(seen.ready, std::vector<std::int32_t>{studioId});
  EXPECT_EQ(seen.asked, std::vector<std::size_t>(10, 1));
  EXPECT_EQ(seen.waiting, std::vector<std::size_t>(10, 1));
  // The calls given up leave no connection open.
  for (const auto& peer : seen.silent) EXPECT_EQ(peer->StillOpen(), 0u);
}

// Three times as many units as calls may be under way, announced before and after the
// person's, accept and never answer. The person's unit is asked first, at the first poll,
// and listed while every call to the silent ones still waits; the calls that units failing
// already take are bounded, so one announced among them, not the person's, finds a call
// free. Each poll's wait is far longer than the safety net of the test: a poll that left the
// answering unit behind the silent ones would never list it.
TEST_F(PollTest, ThePersonsUnitIsAskedAheadOfSilentUnits) {
  using namespace std::chrono_literals;
  const struct {
    const char* what;
    bool preselected;  // else announced once the silent units have failed
  } cases[] = {{"preselected amid them", true}, {"announced after they failed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    struct Seen {
      PelorinDescriptionList list;
      std::vector<std::unique_ptr<SilentPeer>> silent;
      std::vector<std::int32_t> ready;
      std::size_t waiting = 0;
    } seen;
    const std::size_t count = 3 * VersionCalls::kMaxCalls;
    for (std::size_t i = 0; i < count; ++i) {
      seen.silent.push_back(std::make_unique<SilentPeer>(simunit::AllocateUnitAddress()));
      ASSERT_TRUE(seen.silent.back()->Listening());
    }
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    simunit::SimUnit unit(config);
    ASSERT_TRUE(unit.Start());
    std::int32_t studioId = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (c.preselected && i == count / 2) studioId = seen.list.Add("Studio", config.address);
      seen.list.Add(wxString::Format("Silent %zu", i), seen.silent[i]->Address());
    }
    if (c.preselected) {
      seen.list.SetPersonsUnit([] { return std::vector<wxString>{"Studio"}; });
    } else {
      // Every silent unit fails once: each poll's calls end at its short wait, and a unit
      // failed is due again two polls on.
      PelorinXMLRPC::Timeouts().pollWait = 50ms;
      std::vector<std::size_t> asked(count, 0);
      for (int poll = 0; poll < 64 && std::find(asked.begin(), asked.end(), 0u) != asked.end(); ++poll) {
        seen.list.PollInfo();
        for (std::size_t i = 0; i < count; ++i) asked[i] += seen.silent[i]->Accept();
      }
      ASSERT_EQ(std::count(asked.begin(), asked.end(), 0u), 0) << "silent units never asked";
      seen.list.PollInfo();
      for (const auto& peer : seen.silent) peer->Accept();
      studioId = seen.list.Add("Studio", config.address);
    }
    // A safety net only: no silent call may end before the answering unit is ready.
    PelorinXMLRPC::Timeouts().pollWait = 20s;
    seen.list.SetReadyCallback(
        [](std::int32_t id, void* user) {
          auto& seen = *static_cast<Seen*>(user);
          seen.ready.push_back(id);
          for (const auto& peer : seen.silent) {
            peer->Accept();
            seen.waiting += peer->StillOpen();
          }
          // What was to be seen is seen: the poll gives the silent calls up.
          seen.list.StopInfoTimer();
        },
        &seen);
    seen.list.PollInfo();
    EXPECT_EQ(seen.ready, std::vector<std::int32_t>{studioId});
    // Silent units were asked too, and none of their calls had ended.
    EXPECT_GT(seen.waiting, 0u);
    EXPECT_LE(seen.waiting, VersionCalls::kMaxCalls);
    PelorinXMLRPC::Timeouts() = {};
  }
}

// Who answers for a unit's name: a unit that has answered keeps the address it answered
// at, whoever later claims its name, until its old address stops answering or the
// person picks it again. A unit that never answered follows the newest report.
TEST_F(PollTest, ALaterResolutionMovesAUnitOnlyWhenItsOldAddressIsGoneOrThePersonPicksIt) {
  enum class Then { Nothing, OldAddressStops, PersonPicks };
  const struct {
    const char* what;
    bool answeredFirst;
    Then then;
    bool moves;
  } cases[] = {
      {"never answered", false, Then::Nothing, true},
      {"answering", true, Then::Nothing, false},
      {"old address stops answering", true, Then::OldAddressStops, true},
      {"the person picks it again", true, Then::PersonPicks, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    simunit::UnitConfig first;
    first.address = simunit::AllocateUnitAddress();
    simunit::SimUnit original(first);
    ASSERT_TRUE(original.Start());
    simunit::UnitConfig second;
    second.address = simunit::AllocateUnitAddress();
    simunit::SimUnit claimant(second);
    ASSERT_TRUE(claimant.Start());

    PelorinDescriptionList list;
    const auto id = list.Add("Studio", first.address);
    if (c.answeredFirst) {
      list.PollInfo();
      ASSERT_EQ(list.FindById(id)->GetVersion(), "1.8.20090115");
    }
    EXPECT_TRUE(list.UpdateIP("Studio", second.address));
    if (c.then == Then::OldAddressStops) original.Stop();
    if (c.then == Then::PersonPicks) list.AdoptReportedIP(id);
    // Enough ticks for the old address to be checked again and again.
    for (int tick = 0; tick < 2 * static_cast<int>(PelorinDescriptionList::kRecheckTicks); ++tick) list.PollInfo();
    EXPECT_EQ(list.FindById(id)->GetIP().ToStdString(), c.moves ? second.address : first.address);
    EXPECT_EQ(list.FindById(id)->GetName(), "Studio");
  }
}

class Recorder : public UnitReports {
 public:
  void OnUnitResolved(const wxString& name, std::uint32_t ip) override {
    std::lock_guard lock(mutex);
    events.push_back("resolved " + name.ToStdString() + " " + FormatUnitAddress(ip).ToStdString());
  }
  void OnUnitRemoved(const wxString& name) override {
    std::lock_guard lock(mutex);
    events.push_back("removed " + name.ToStdString());
  }
  std::mutex mutex;
  std::vector<std::string> events;
};

TEST(MDNSBrowserTest, ReportsResolvedAndRemovedUnits) {
  win::dnssd::UseDriver(win::dnssd::Driver::kScripted);
  Recorder recorder;
  MDNSBrowser browser(&recorder);
  ASSERT_TRUE(browser.Start());
  EXPECT_TRUE(browser.Start());
  win::dnssd::script::Announce("Studio", 0x0A000007);
  win::dnssd::script::Announce("Other", 0x0A000008, "_other._tcp");
  win::dnssd::script::Withdraw("Studio");
  ASSERT_TRUE(win::dnssd::script::WaitUntilDelivered(5000));
  browser.Stop();
  std::lock_guard lock(recorder.mutex);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"resolved Studio 10.0.0.7", "removed Studio"}));
}

}  // namespace
