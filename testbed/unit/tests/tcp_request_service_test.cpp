// The request port shared by the unit's TCP services, timed from its own callbacks:
// a stall lasts at least its time, counted from the request's arrival.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>

#include "sim/TcpRequestService.h"
#include "sim/UnitAddress.h"
#include "testing/AllocateUnitAddress.h"

using namespace simunit;
using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t kPort = 53000;

// Sends one request and reads until the service closes (or a generous safety net).
std::string Call(const std::string& address, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(kPort);
  ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);
  std::string reply;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
    pollfd wait{fd, POLLIN, 0};
    char piece[256];
    while (::poll(&wait, 1, 30000) > 0) {
      const ssize_t count = ::recv(fd, piece, sizeof piece, 0);
      if (count <= 0) break;
      reply.append(piece, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  return reply;
}

}  // namespace

TEST(TcpRequestServiceTest, AStallNeverEndsBeforeItsTime) {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::chrono::milliseconds stall{0};
  Clock::time_point received;
  Clock::duration held{};

  TcpRequestService::Options options;
  options.port = kPort;
  options.name = "test";
  options.noun = "request";
  options.pollInterval = 100ms;
  options.receive = [&](const std::string&) {
    std::lock_guard lock(mutex);
    received = Clock::now();
    TcpRequestService::Exchange exchange;
    exchange.scripted = ScriptedReply::Stall(stall);
    exchange.answer = [&] {
      std::lock_guard lock(mutex);
      held = Clock::now() - received;
      return std::string("done");
    };
    return exchange;
  };
  options.faultDocument = [](int, const std::string&) { return std::string(); };
  TcpRequestService service(options);
  const std::string address = AllocateUnitAddress();
  std::string why;
  ASSERT_TRUE(service.Start(ParseIPv4(address).value(), &why)) << why;

  // A millisecond or two (where a wait rounded down ends at once), less than one poll, and several polls.
  for (const auto length : {1ms, 2ms, 37ms, 250ms}) {
    {
      std::lock_guard lock(mutex);
      stall = length;
    }
    EXPECT_EQ(Call(address, std::string("go") + '\0'), std::string("done") + '\0') << length.count();
    std::lock_guard lock(mutex);
    EXPECT_GE(held, length) << length.count() << " ms stall";
  }
}
