/*
 * Plays the unit's end of a UDP conversation for a test. Receiving a datagram stores its sender as
 * the client, and Deliver sends to that stored address, so a receive or UseClientOf has to come
 * first. A second socket on the same address serves as a fence: Deliver sends it one extra byte
 * after the real datagrams and waits for that byte, which shows that those before it have been
 * queued.
 */
#include "FakeUnit.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Every wait here is for a datagram that is on its way: a safety net, not a verdict.
constexpr int kWaitMilliseconds = 60000;

sockaddr_in SocketAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  result.sin_addr.s_addr = htonl(address);
  return result;
}

int BoundSocket(std::uint32_t address, std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const sockaddr_in local = SocketAddress(address, port);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    ADD_FAILURE() << "cannot bind a fake unit socket: " << std::strerror(errno);
  }
  return fd;
}

// A timeout and a poll error both give false; zero milliseconds checks without waiting.
bool WaitReadable(int fd, int milliseconds) {
  pollfd entry{fd, POLLIN, 0};
  return poll(&entry, 1, milliseconds) == 1;
}

// Loopback hands every datagram a thread sends to the backlog of the CPU it runs on,
// which is emptied in order. Pinned to one CPU, a datagram that arrives proves that
// everything sent before it has arrived too.
class PinnedToThisCpu {
 public:
  PinnedToThisCpu() {
    pinned_ = sched_getaffinity(0, sizeof previous_, &previous_) == 0;
    const int cpu = sched_getcpu();
    if (!pinned_ || cpu < 0) {
      // Cleared so the destructor does not write back a mask that was never replaced.
      pinned_ = false;
      return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~PinnedToThisCpu() {
    if (pinned_) sched_setaffinity(0, sizeof previous_, &previous_);
  }

 private:
  cpu_set_t previous_{};
  bool pinned_ = false;
};

}  // namespace

FakeUnit::FakeUnit(std::uint32_t address, std::uint16_t port) : address_(address) {
  fd_ = BoundSocket(address, port);
  // Port 0 lets the kernel pick a free port, which Deliver looks up with getsockname.
  fenceFd_ = BoundSocket(address, 0);
}

FakeUnit::~FakeUnit() {
  if (fd_ >= 0) close(fd_);
  if (fenceFd_ >= 0) close(fenceFd_);
}

std::optional<unitcodec::Bytes> FakeUnit::Receive() {
  if (!WaitReadable(fd_, kWaitMilliseconds)) return std::nullopt;
  // Larger than any UDP payload over IPv4, so nothing is cut off; an empty datagram returns empty
  // bytes, not nullopt.
  unitcodec::Bytes bytes(65536);
  sockaddr_in from{};
  socklen_t length = sizeof from;
  const ssize_t count = recvfrom(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
  if (count < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(count));
  clientKnown_ = true;
  clientAddress_ = ntohl(from.sin_addr.s_addr);
  clientPort_ = ntohs(from.sin_port);
  return bytes;
}

std::vector<unitcodec::Bytes> FakeUnit::ReceiveWaiting() {
  std::vector<unitcodec::Bytes> result;
  while (WaitReadable(fd_, 0)) {
    auto datagram = Receive();
    if (!datagram) break;
    result.push_back(std::move(*datagram));
  }
  return result;
}

void FakeUnit::UseClientOf(const FakeUnit& other) {
  clientKnown_ = other.clientKnown_;
  clientAddress_ = other.clientAddress_;
  clientPort_ = other.clientPort_;
}

void FakeUnit::Deliver(const std::vector<unitcodec::Bytes>& datagrams) {
  ASSERT_TRUE(clientKnown_) << "the client has sent nothing yet, so its port is unknown";
  // Declared before the sends so that one CPU carries them and the fence; its destructor restores
  // the old mask even when an ASSERT returns early.
  PinnedToThisCpu pin;
  const sockaddr_in client = SocketAddress(clientAddress_, clientPort_);
  for (const auto& datagram : datagrams) {
    ASSERT_EQ(
        sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&client), sizeof client),
        static_cast<ssize_t>(datagram.size()));
  }
  sockaddr_in fence{};
  socklen_t length = sizeof fence;
  getsockname(fenceFd_, reinterpret_cast<sockaddr*>(&fence), &length);
  const char mark = 'F';
  ASSERT_EQ(sendto(fd_, &mark, 1, 0, reinterpret_cast<const sockaddr*>(&fence), sizeof fence), 1);
  ASSERT_TRUE(WaitReadable(fenceFd_, kWaitMilliseconds)) << "the fence datagram never arrived";
  char sink;
  // Takes the mark off the queue; left there, it would end the next Deliver's wait before that
  // call's own fence arrived.
  recv(fenceFd_, &sink, 1, 0);
}
