// Forged ICMP "port unreachable" errors against the plug-in in the testbed host: they
// quote the plug-in's socket to its unit, as if the unit's system had refused a datagram
// of ours, and a connected socket takes each as a refusal (ECONNREFUSED) on its next
// receive or send. Sent as fast as a thread can, all along the stream, they cost no
// block: every block of both instances plays the unit's answer to its own audio.
// A raw socket forges them: the test needs the privilege for one, here or in a network
// namespace of its own, and says so where neither can be had.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "PluginHarness.h"
#include "sim/PrivateLoopback.h"

namespace e2e {
namespace {

constexpr int kRefusedFrames = 128;
constexpr std::size_t kRefusedLatency = 8;
constexpr int kRefusedBlocks = 160;
constexpr std::uint16_t kUnitStreamingPort = 50000;
// Forged refusals sent between two blocks at least: a block's sends and receives meet them.
constexpr std::uint64_t kRefusalsBetweenBlocks = 256;

vsthost::HostSettings RefusedSettings() {
  vsthost::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = kRefusedFrames;
  // Each block waits for its reply, as in an export: what the clock makes of a host
  // slowed by the flood's thread has no part in what plays.
  settings.processLevel = kVstProcessLevelOffline;
  return settings;
}

std::uint16_t InternetChecksum(const unsigned char* bytes, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < length; i += 2) sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
  if (length % 2) sum += static_cast<std::uint32_t>(bytes[length - 1] << 8);
  while (sum >> 16) sum = (sum & 0xffffu) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// One ICMP "port unreachable" that quotes a datagram from `local` to the unit's streaming
// port at `unit`, as the unit's system sends it when that port is closed.
struct ForgedRefusal {
  icmphdr icmp{};
  iphdr quotedIp{};
  udphdr quotedUdp{};

  ForgedRefusal(const sockaddr_in& local, const in_addr& unit) {
    quotedIp.version = 4;
    quotedIp.ihl = 5;
    quotedIp.ttl = 64;
    quotedIp.protocol = IPPROTO_UDP;
    quotedIp.tot_len = htons(sizeof quotedIp + sizeof quotedUdp + 120);
    quotedIp.saddr = local.sin_addr.s_addr;
    quotedIp.daddr = unit.s_addr;
    quotedUdp.source = local.sin_port;
    quotedUdp.dest = htons(kUnitStreamingPort);
    quotedUdp.len = htons(sizeof quotedUdp + 120);
    icmp.type = ICMP_DEST_UNREACH;
    icmp.code = ICMP_PORT_UNREACH;
    icmp.checksum = htons(InternetChecksum(reinterpret_cast<const unsigned char*>(this), sizeof *this));
  }
};
static_assert(sizeof(ForgedRefusal) == 36);

// A raw ICMP socket: here, or else in a network namespace of this process's own, which
// the unit and the plug-in then share. -1, with the reason, where neither gives one.
int OpenRawIcmp(std::string& why) {
  int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd >= 0 || (errno != EPERM && errno != EACCES)) {
    if (fd < 0) why = std::string("raw socket: ") + std::strerror(errno);
    return fd;
  }
  if (!simunit::EnterPrivateLoopback(&why)) return -1;
  fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) why = std::string("raw socket in a namespace of the test's own: ") + std::strerror(errno);
  return fd;
}

// Sends forged refusals to `target` as fast as a thread can, for as long as it lives.
class RefusalFlood {
 public:
  RefusalFlood(int raw, const sockaddr_in& target, const ForgedRefusal& refusal) : raw_(raw) {
    thread_ = std::thread([this, target, refusal] {
      while (!stop_.load(std::memory_order_relaxed)) {
        for (int i = 0; i < 64; ++i) {
          if (::sendto(raw_, &refusal, sizeof refusal, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target) >
              0)
            sent_.fetch_add(1, std::memory_order_relaxed);
        }
        sched_yield();
      }
    });
  }
  ~RefusalFlood() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  RefusalFlood(const RefusalFlood&) = delete;
  RefusalFlood& operator=(const RefusalFlood&) = delete;

  std::uint64_t Sent() const { return sent_.load(std::memory_order_relaxed); }
  // Waits until `more` refusals went out since `since` refusals were sent; false when
  // the safety net passed first.
  bool AwaitSent(std::uint64_t since, std::uint64_t more) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Sent() < since + more) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      sched_yield();
    }
    return true;
  }

 private:
  int raw_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::thread thread_;
};

sockaddr_in SocketAddress(const std::string& address, std::uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &result.sin_addr);
  return result;
}

class PluginRefusalFlood : public PluginHarness {
 protected:
  void SetUp() override {
    std::string why;
    raw_ = OpenRawIcmp(why);
    if (raw_ < 0) GTEST_SKIP() << "no raw socket to forge ICMP errors with: " << why;
  }
  void TearDown() override {
    PluginHarness::TearDown();
    if (raw_ >= 0) ::close(raw_);
  }

  // Whether the system takes a forged refusal for a socket of the test's own connected to
  // the unit: then it takes them for the plug-in's too.
  bool SystemTakesForgedRefusals(const std::string& unit) {
    const int witness = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = SocketAddress(unit, kUnitStreamingPort);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    bool taken = witness >= 0 && ::connect(witness, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                 ::getsockname(witness, reinterpret_cast<sockaddr*>(&local), &length) == 0;
    const ForgedRefusal refusal(local, to.sin_addr);
    taken = taken && ::sendto(raw_, &refusal, sizeof refusal, 0, reinterpret_cast<const sockaddr*>(&local),
                              sizeof local) == static_cast<ssize_t>(sizeof refusal);
    pollfd error{witness, 0, 0};
    // A safety net only: the error is there as soon as the send returns.
    taken = taken && ::poll(&error, 1, 10000) == 1 && (error.revents & POLLERR);
    char byte = 0;
    taken = taken && ::recv(witness, &byte, 1, MSG_DONTWAIT) < 0 && errno == ECONNREFUSED;
    if (witness >= 0) ::close(witness);
    return taken;
  }

  int raw_ = -1;
};

TEST_F(PluginRefusalFlood, ForgedRefusalsCostNoBlock) {
  simunit::SimUnit& unit = StartUnit();
  ASSERT_TRUE(SystemTakesForgedRefusals(unit.Address()));
  LoadedPlugin* zero = LoadOnChannel(unit, 0, false, RefusedSettings());
  LoadedPlugin* one = LoadOnChannel(unit, 1, false, RefusedSettings());
  ASSERT_TRUE(zero && one);
  zero->host->resume();
  one->host->resume();
  RunBlock({zero, one}, kRefusedFrames, &unit, 1);
  const auto requests = unit.Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
  ASSERT_EQ(requests.size(), 1u);
  // What the plug-in's socket to the unit is: the errors quote it.
  const sockaddr_in plugin = SocketAddress(requests[0].sourceAddress, requests[0].sourcePort);
  const ForgedRefusal refusal(plugin, SocketAddress(unit.Address(), kUnitStreamingPort).sin_addr);
  {
    RefusalFlood flood(raw_, plugin, refusal);
    // A request lost to the flood is never answered: the blocks stop at the first. Each
    // block starts amid the flood, however the threads are scheduled.
    for (int n = 2; n <= kRefusedBlocks && !HasFailure(); ++n) {
      ASSERT_TRUE(flood.AwaitSent(flood.Sent(), kRefusalsBetweenBlocks)) << "the flood stopped";
      RunBlock({zero, one}, kRefusedFrames, &unit, static_cast<std::uint64_t>(n));
    }
  }
  // Every block from the first the latency brings back is the unit's answer: none silent.
  EXPECT_EQ(CountSilentOrFail(*zero, kRefusedLatency, kRefusedLatency), 0u);
  EXPECT_EQ(CountSilentOrFail(*one, kRefusedLatency, kRefusedLatency), 0u);
}

}  // namespace
}  // namespace e2e
