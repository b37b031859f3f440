// Socket and Client against plain POSIX peers on loopback. Every test has its own
// address 127.0.141.<n>, so ctest can run them side by side.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Client.h"
#include "DebugMessage.h"

namespace {

using Clock = std::chrono::steady_clock;

// "At once" against a time-out of a minute: far apart, so that a busy machine's
// delays never blur them.
constexpr long kLongTimeout = 60'000'000;
constexpr double kAtOnce = 30.0;

constexpr std::uint32_t SocketTestAddress(int n) { return (127u << 24) | (141u << 8) | static_cast<std::uint32_t>(n); }

sockaddr_in SocketTestSockaddr(std::uint32_t address, std::uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  result.sin_addr.s_addr = htonl(address);
  return result;
}

// A plain socket bound to address; port 0 picks a free one.
class Peer {
 public:
  Peer(int type, std::uint32_t address, std::uint16_t port = 0) {
    fd_ = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in local = SocketTestSockaddr(address, port);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ADD_FAILURE() << "cannot bind a peer: " << std::strerror(errno);
      return;
    }
    socklen_t length = sizeof local;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
  }
  ~Peer() {
    if (fd_ >= 0) close(fd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  int fd() const { return fd_; }
  std::uint16_t port() const { return port_; }

  // Whether anything (a connection, a datagram, data) is waiting.
  bool HasInput() const {
    pollfd entry{fd_, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The log lines written so far, as a flush puts them on standard error.
std::string FlushedLog() {
  testing::internal::CaptureStderr();
  DebugMessageFlush();
  return testing::internal::GetCapturedStderr();
}

bool LogReachesStandardError() {
  for (const char* name : {"QUORVIN_NO_DEBUG_PRINT", "QUORVIN_DEBUG_PRINT_IMMEDIATELY", "QUORVIN_DEBUG_PRINT_FILE"}) {
    if (std::getenv(name)) return false;
  }
  return true;
}

TEST(Client, ConnectToAClosedPortFailsAtOnce) {
  const std::uint32_t address = SocketTestAddress(1);
  Peer bound(SOCK_STREAM, address);  // bound, never listening: the port answers with a reset
  Client client(bound.port(), SOCK_STREAM);
  const auto start = Clock::now();
  EXPECT_EQ(client.Connect(address, kLongTimeout), -1);
  EXPECT_EQ(errno, ECONNREFUSED);
  EXPECT_LT(SecondsSince(start), kAtOnce);
}

TEST(Client, ConnectTimesOutWhenTheListenerDropsTheHandshake) {
  const std::uint32_t address = SocketTestAddress(2);
  Peer listener(SOCK_STREAM, address);
  // With a backlog of 0 the kernel queues one connection and drops further SYNs.
  ASSERT_EQ(listen(listener.fd(), 0), 0);
  constexpr long kTimeout = 200'000;
  std::vector<std::unique_ptr<Client>> clients;
  bool timedOut = false;
  for (int attempt = 0; attempt < 16 && !timedOut; ++attempt) {
    clients.push_back(std::make_unique<Client>(listener.port(), SOCK_STREAM));
    const auto start = Clock::now();
    if (clients.back()->Connect(address, kTimeout) == -1) {
      timedOut = true;
      EXPECT_EQ(errno, ETIMEDOUT);
      EXPECT_GE(SecondsSince(start), 0.19);
    }
  }
  EXPECT_TRUE(timedOut) << "every connect got through a full backlog";
}

TEST(Client, ReceiveWithNothingQueuedAnswersZero) {
  for (long timeout : {0L, 100'000L}) {
    Client client(50000, SOCK_DGRAM);
    char buffer[64];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const auto start = Clock::now();
    EXPECT_EQ(client.Receive(buffer, sizeof buffer, &from, &length, timeout), 0) << timeout;
    if (timeout == 0) {
      EXPECT_LT(SecondsSince(start), kAtOnce);
    } else {
      // A busy machine only makes the wait longer; half of it gone shows the wait was kept.
      EXPECT_GE(SecondsSince(start), 0.05) << "returned long before its 100 ms";
    }
  }
}

TEST(Client, DatagramsRoundTripWithTheSenderFilledIn) {
  const std::uint32_t address = SocketTestAddress(4);
  Peer unit(SOCK_DGRAM, address);
  Client client(unit.port(), SOCK_DGRAM);
  ASSERT_TRUE(client.IsValid());
  EXPECT_EQ(client.SetReceiveBufferSize(131071), 0);
  EXPECT_EQ(client.SetSendBufferSize(131071), 0);

  // Address-only send goes to the socket's port.
  EXPECT_EQ(client.Send("ping", 4, address), 4);
  char buffer[64];
  sockaddr_in clientAddress{};
  socklen_t clientLength = sizeof clientAddress;
  ASSERT_EQ(recvfrom(unit.fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&clientAddress), &clientLength),
            4);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  // Socket-address send.
  const sockaddr_in target = SocketTestSockaddr(address, unit.port());
  EXPECT_EQ(client.Send("ping2", 5, &target, sizeof target), 5);
  ASSERT_EQ(recv(unit.fd(), buffer, sizeof buffer, 0), 5);

  // The send that never waits goes to the same place.
  EXPECT_EQ(client.SendNow("ping3", 5, address), 5);
  ASSERT_EQ(recv(unit.fd(), buffer, sizeof buffer, 0), 5);
  EXPECT_EQ(std::string(buffer, 5), "ping3");

  // The reply: the sender is filled in even when the caller offered a length of 0.
  ASSERT_EQ(sendto(unit.fd(), "pong!", 5, 0, reinterpret_cast<sockaddr*>(&clientAddress), clientLength), 5);
  sockaddr_in from{};
  socklen_t fromLength = 0;
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, &from, &fromLength, 1'000'000), 5);
  EXPECT_EQ(std::string(buffer, 5), "pong!");
  EXPECT_EQ(fromLength, sizeof(sockaddr_in));
  EXPECT_EQ(ntohl(from.sin_addr.s_addr), address);
  EXPECT_EQ(ntohs(from.sin_port), unit.port());

  // Without a place for the sender, and with a wait above one second.
  ASSERT_EQ(sendto(unit.fd(), "again", 5, 0, reinterpret_cast<sockaddr*>(&clientAddress), clientLength), 5);
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, nullptr, nullptr, 3'000'000), 5);
}

TEST(Client, SendNeedsAnAddress) {
  const std::uint32_t address = SocketTestAddress(5);
  Peer unit(SOCK_DGRAM, address);
  Client client(unit.port(), SOCK_DGRAM);
  const sockaddr_in target = SocketTestSockaddr(address, unit.port());
  EXPECT_EQ(client.Send("x", 1, nullptr, sizeof target), 0);
  EXPECT_EQ(client.Send("x", 1, &target, 0), 0);
  EXPECT_FALSE(unit.HasInput());
}

TEST(Client, SendAndReceiveErrorsAnswerZeroAndAreLogged) {
  if (!LogReachesStandardError()) GTEST_SKIP() << "the debug log is switched elsewhere by the environment";
  const std::uint32_t address = SocketTestAddress(6);
  std::uint16_t closedPort = 0;
  {
    Peer gone(SOCK_DGRAM, address);
    closedPort = gone.port();
  }
  Client client(closedPort, SOCK_DGRAM);
  FlushedLog();  // drop whatever earlier code logged

  // An address shorter than an IPv4 socket address.
  const sockaddr_in target = SocketTestSockaddr(address, closedPort);
  EXPECT_EQ(client.Send("x", 1, &target, 3), 0);

  // With IP_RECVERR a datagram to a closed port comes back as a receive error.
  int on = 1;
  ASSERT_EQ(setsockopt(client.Handle(), IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
  EXPECT_EQ(client.Send("x", 1, address), 1);
  char buffer[16];
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, nullptr, nullptr, 2'000'000), 0);

  const std::string log = FlushedLog();
  EXPECT_NE(log.find("Client::Client::Send["), std::string::npos) << log;
  EXPECT_NE(log.find("Invalid argument"), std::string::npos) << log;
  EXPECT_NE(log.find("Client::Client::Receive["), std::string::npos) << log;
  EXPECT_NE(log.find("Connection refused"), std::string::npos) << log;
}

// Waits, as a safety net only, until the socket shows `events`.
bool AwaitEvents(int fd, short events) {
  pollfd entry{fd, events, 0};
  return poll(&entry, 1, 60'000) > 0 && (entry.revents & events) != 0;
}

// Where a socket's datagrams come from, and so where its peer answers.
sockaddr_in LocalAddress(int fd) {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
  return local;
}

mmsghdr ReceiveInto(iovec& vector, char* buffer, std::size_t size) {
  vector = {buffer, size};
  mmsghdr message{};
  message.msg_hdr.msg_iov = &vector;
  message.msg_hdr.msg_iovlen = 1;
  return message;
}

// A socket connected to its peer hears nobody else: the kernel drops their datagrams
// before they are queued.
TEST(Client, ConnectedDatagramSocketHearsOnlyItsPeer) {
  const std::uint32_t address = SocketTestAddress(10);
  Peer unit(SOCK_DGRAM, address);
  Peer otherPort(SOCK_DGRAM, address);
  Peer otherAddress(SOCK_DGRAM, SocketTestAddress(11));
  Client client(unit.port(), SOCK_DGRAM);
  ASSERT_EQ(client.ConnectDatagrams(address), 0);
  const sockaddr_in to = LocalAddress(client.Handle());
  for (const Peer* stranger : {&otherPort, &otherAddress}) {
    ASSERT_EQ(sendto(stranger->fd(), "forged", 6, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 6);
  }
  ASSERT_EQ(sendto(unit.fd(), "reply", 5, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 5);
  ASSERT_TRUE(AwaitEvents(client.Handle(), POLLIN));

  char buffers[4][16];
  iovec vectors[4];
  mmsghdr messages[4];
  for (int i = 0; i < 4; ++i) messages[i] = ReceiveInto(vectors[i], buffers[i], sizeof buffers[i]);
  ASSERT_EQ(client.ReceiveWaiting(messages, 4), 1);
  EXPECT_EQ(std::string(buffers[0], messages[0].msg_len), "reply");
  // Sends still name the peer, as before.
  EXPECT_EQ(client.SendNow("ask", 3, address), 3);
  EXPECT_TRUE(AwaitEvents(unit.fd(), POLLIN));
}

// A peer that went away and came back: the refusal its system sent for a datagram of
// ours costs neither the datagrams queued behind it nor the next send.
TEST(Client, RefusalOfAnEarlierDatagramCostsNoReceiveAndNoSend) {
  const std::uint32_t address = SocketTestAddress(12);
  auto unit = std::make_unique<Peer>(SOCK_DGRAM, address);
  const std::uint16_t port = unit->port();
  Client client(port, SOCK_DGRAM);
  ASSERT_EQ(client.ConnectDatagrams(address), 0);
  const sockaddr_in to = LocalAddress(client.Handle());
  char buffers[2][16];
  iovec vectors[2];
  mmsghdr messages[2];
  for (int i = 0; i < 2; ++i) messages[i] = ReceiveInto(vectors[i], buffers[i], sizeof buffers[i]);

  // Gone: a datagram to it comes back refused, and the refusal waits on our socket.
  unit.reset();
  ASSERT_EQ(client.SendNow("lost", 4, address), 4);
  ASSERT_TRUE(AwaitEvents(client.Handle(), POLLERR));
  // Back, with two replies queued behind the refusal.
  unit = std::make_unique<Peer>(SOCK_DGRAM, address, port);
  for (const char* reply : {"one", "two"}) {
    ASSERT_EQ(sendto(unit->fd(), reply, 3, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 3);
  }
  ASSERT_TRUE(AwaitEvents(client.Handle(), POLLIN));
  EXPECT_EQ(client.ReceiveWaiting(messages, 2), 2);

  // Gone and back again: the next send after the refusal still leaves.
  unit.reset();
  ASSERT_EQ(client.SendNow("lost", 4, address), 4);
  ASSERT_TRUE(AwaitEvents(client.Handle(), POLLERR));
  unit = std::make_unique<Peer>(SOCK_DGRAM, address, port);
  EXPECT_EQ(client.SendNow("ask", 3, address), 3);
  EXPECT_TRUE(AwaitEvents(unit->fd(), POLLIN));
  // Nothing is left to read, and that is no failure either.
  EXPECT_EQ(client.ReceiveWaiting(messages, 2), 0);
}

TEST(Client, StreamReadsAndWrites) {
  const std::uint32_t address = SocketTestAddress(7);
  Peer listener(SOCK_STREAM, address);
  ASSERT_EQ(listen(listener.fd(), 4), 0);
  Client client(listener.port(), SOCK_STREAM);
  ASSERT_EQ(client.Connect(address, 1'000'000), 0);
  EXPECT_EQ(fcntl(client.Handle(), F_GETFL) & O_NONBLOCK, 0) << "connect must leave the socket blocking";
  const int server = accept(listener.fd(), nullptr, nullptr);
  ASSERT_GE(server, 0);

  EXPECT_EQ(client.Write("hello", 5), 5);
  char buffer[64];
  ASSERT_EQ(recv(server, buffer, sizeof buffer, 0), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");

  const auto readStart = Clock::now();
  EXPECT_EQ(client.Read(buffer, sizeof buffer, 50'000), 0) << "nothing to read yet";
  EXPECT_GE(SecondsSince(readStart), 0.025) << "returned long before its 50 ms";
  ASSERT_EQ(send(server, "world!", 6, 0), 6);
  EXPECT_EQ(client.Read(buffer, sizeof buffer, 1'000'000), 6);
  EXPECT_EQ(std::string(buffer, 6), "world!");

  // The peer goes: reads see the end, writes fail with an error instead of SIGPIPE.
  close(server);
  EXPECT_EQ(client.Read(buffer, sizeof buffer, 1'000'000), 0);
  int result = 0;
  for (int attempt = 0; attempt < 50 && result != -1; ++attempt) {
    result = client.Write("more", 4);
    if (result != -1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << std::strerror(errno);
}

TEST(Client, WriteGivesUpAfterFiveSecondsWhenNeverWritable) {
  const std::uint32_t address = SocketTestAddress(8);
  Peer listener(SOCK_STREAM, address);
  int small = 4096;
  setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_EQ(listen(listener.fd(), 4), 0);
  Client client(listener.port(), SOCK_STREAM);
  ASSERT_EQ(client.SetSendBufferSize(4096), 0);
  ASSERT_EQ(client.Connect(address, 1'000'000), 0);
  const int server = accept(listener.fd(), nullptr, nullptr);  // never reads
  ASSERT_GE(server, 0);

  std::vector<char> block(65536, 'z');
  bool full = false;
  for (int i = 0; i < 10000 && !full; ++i) {
    full = send(client.Handle(), block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno == EAGAIN;
  }
  ASSERT_TRUE(full) << "the send buffer never filled";

  const auto start = Clock::now();
  EXPECT_EQ(client.Write("x", 1), 0);
  const double waited = SecondsSince(start);
  EXPECT_GE(waited, 4.9);
  EXPECT_LT(waited, 30.0);
  close(server);
}

TEST(Client, FailedSocketFailsEveryOperationWithoutTouchingTheNetwork) {
  const std::uint32_t address = SocketTestAddress(9);
  Peer listener(SOCK_STREAM, address);
  ASSERT_EQ(listen(listener.fd(), 4), 0);
  Peer unit(SOCK_DGRAM, address, listener.port());

  testing::internal::CaptureStderr();
  Client client(listener.port(), 0x7777);  // no such socket type
  const std::string created = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(client.IsValid());
  EXPECT_EQ(created.rfind("socket() failed: ", 0), 0u) << created;

  char buffer[16];
  const sockaddr_in target = SocketTestSockaddr(address, listener.port());
  struct Operation {
    const char* name;
    std::function<int()> run;
    int failure;
  };
  const std::vector<Operation> operations = {
      {"Connect", [&] { return client.Connect(address, kLongTimeout); }, -1},
      {"Read", [&] { return client.Read(buffer, sizeof buffer, kLongTimeout); }, -1},
      {"Write", [&] { return client.Write("x", 1); }, 0},
      {"Receive", [&] { return client.Receive(buffer, sizeof buffer, nullptr, nullptr, kLongTimeout); }, 0},
      {"Send to address", [&] { return client.Send("x", 1, address); }, 0},
      {"Send to socket address", [&] { return client.Send("x", 1, &target, sizeof target); }, 0},
      {"Send without waiting", [&] { return client.SendNow("x", 1, address); }, 0},
  };
  for (const auto& operation : operations) {
    const auto start = Clock::now();
    EXPECT_EQ(operation.run(), operation.failure) << operation.name;
    EXPECT_LT(SecondsSince(start), kAtOnce) << operation.name << " waited";
  }

  for (auto set : {&Client::SetReceiveBufferSize, &Client::SetSendBufferSize}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ((client.*set)(65536), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "setsockopt: Bad file descriptor\n");
  }

  EXPECT_FALSE(listener.HasInput()) << "a connection reached the listener";
  EXPECT_FALSE(unit.HasInput()) << "a datagram reached the peer";
}

}  // namespace
