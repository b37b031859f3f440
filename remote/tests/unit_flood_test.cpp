// A peer on the LAN announces 1,500 units at its own address ahead of the person's unit,
// and answers every version call with a megabyte of junk while holding the connection. The
// person's unit is listed within a few seconds; the program's descriptors stay bounded and
// its window keeps answering throughout.
#include "win/dnssd.h"
#include "win/testing/dnssd.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/timer.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "MainFrame.h"
#include "PelorinXMLRPC.h"
#include "VersionCalls.h"
#include "sim/SimUnit.h"
#include "support/WxTestSupport.h"
#include "testing/AllocateUnitAddress.h"

using namespace pelremote;
using namespace std::chrono_literals;

namespace {

constexpr int kFlood = 1500;

// Accepts every control connection, writes up to a megabyte of text without an end into it,
// and keeps it open until the program closes it.
class JunkPeer {
 public:
  explicit JunkPeer(const std::string& address) {
    address_ = address;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(PelorinXMLRPC::kControlPort);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    listening_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 128) == 0;
    if (listening_) thread_ = std::thread([this] { Run(); });
  }
  ~JunkPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (const int fd : open_) ::close(fd);
    ::close(listener_);
  }
  bool Listening() const { return listening_; }
  const std::string& Address() const { return address_; }
  std::size_t Accepted() const { return accepted_; }

 private:
  void Run() {
    const std::string junk(1 << 20, 'x');
    while (!stop_) {
      std::vector<pollfd> watched{{listener_, POLLIN, 0}};
      for (const int fd : open_) watched.push_back({fd, POLLIN, 0});
      if (::poll(watched.data(), watched.size(), 20) <= 0) continue;
      std::vector<int> still;
      for (std::size_t i = 1; i < watched.size(); ++i) {
        char bytes[4096];
        const ssize_t count = watched[i].revents ? ::recv(watched[i].fd, bytes, sizeof bytes, MSG_DONTWAIT) : -1;
        if (watched[i].revents && count == 0)
          ::close(watched[i].fd);
        else
          still.push_back(watched[i].fd);
      }
      open_ = std::move(still);
      for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
        ++accepted_;
        ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        open_.push_back(fd);
      }
    }
  }

  std::string address_;
  int listener_ = -1;
  bool listening_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> accepted_{0};
  std::vector<int> open_;  // peer thread only, then the destructor
  std::thread thread_;
};

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (::readdir(folder)) ++count;
    ::closedir(folder);
  }
  return count;
}

std::uint32_t HostOrder(const std::string& address) {
  in_addr a{};
  inet_pton(AF_INET, address.c_str(), &a);
  return ntohl(a.s_addr);
}

TEST(UnitFloodTest, ThePersonsUnitIsListedAheadOfAThousandAndFiveHundredFromOnePeer) {
  if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
  PelorinXMLRPC::Timeouts() = {};
  // A desktop's usual limit on open files, for this process while the flood lasts.
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  const rlimit desktop{std::min<rlim_t>(files.rlim_max, 1024), files.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &desktop), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{files};
  JunkPeer peer(simunit::AllocateUnitAddress());
  ASSERT_TRUE(peer.Listening());
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  simunit::SimUnit studio(config);
  ASSERT_TRUE(studio.Start());

  auto* frame = new MainFrame(nullptr, wxID_ANY, "Oramel Remote Control");
  frame->Show();
  ASSERT_TRUE(frame->Created());
  const std::size_t before = OpenDescriptors();
  // How long the window went without its events, and the most descriptors open, while the
  // flood is polled.
  std::size_t most = OpenDescriptors();
  auto last = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration longest{};
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const auto now = std::chrono::steady_clock::now();
    longest = std::max(longest, now - last);
    last = now;
    most = std::max(most, OpenDescriptors());
  });
  watch.Start(20);

  for (int i = 0; i < kFlood; ++i)
    win::dnssd::script::Announce(("Flood " + std::to_string(i)).c_str(), HostOrder(peer.Address()));
  win::dnssd::script::Announce("Studio", HostOrder(config.address));
  const auto announced = std::chrono::steady_clock::now();
  const auto listed = [&] { return frame->DeviceCombo()->FindString("Studio", true) != wxNOT_FOUND; };
  // The limit is a safety net far above a few seconds: the time taken is checked below.
  ASSERT_TRUE(remotetest::PumpUntil(listed, 60s));
  const auto took = std::chrono::steady_clock::now() - announced;
  // The peer is asked too, one call at a time, while the watch goes on.
  ASSERT_TRUE(remotetest::PumpUntil([&] { return peer.Accepted() >= 20; }, 60s));
  watch.Stop();

  // One tick of the poll and the unit's own answer; far less than the polls of the flood.
  EXPECT_LT(took, 10s);
  // Both ends of each call are this process's: a bounded few, not one a unit announced.
  EXPECT_LE(most, before + 2 * VersionCalls::kMaxCalls + 16);
  EXPECT_LT(most, before + kFlood / 4);
  EXPECT_LT(longest, 2s);
  frame->Destroy();
  remotetest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 10s);
}

}  // namespace
