// A unit socket's send queue, bounded by time: an AF_UNIX datagram pair stands in for
// the socket and its link. The peer reads nothing by itself, so the queue drains only
// as fast as the test reads from it, a link of the test's chosen rate.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "SendRoom.h"

namespace {

struct QueueCase {
  const char* name;
  unsigned latency;
  int datagramsPerBlock;
  // Datagrams the link carries per block, as a share of the stream's.
  double carried;
};

class SendRoomQueue : public testing::TestWithParam<QueueCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, pair_), 0) << std::strerror(errno);
    int bytes = 1 << 20;
    ASSERT_EQ(::setsockopt(pair_[0], SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes), 0);
    socklen_t length = sizeof bytes;
    ASSERT_EQ(::getsockopt(pair_[0], SOL_SOCKET, SO_SNDBUF, &bytes, &length), 0);
    capacity_ = bytes;
  }
  void TearDown() override {
    for (int end : pair_) {
      if (end >= 0) ::close(end);
    }
  }

  int pair_[2] = {-1, -1};
  std::int64_t capacity_ = 0;
};

// The blocks of a stream of 256-frame datagrams go out as a host sends them, the link
// carrying a given share: what waits in the queue leaves within about half the latency,
// a block is let in or turned away whole, and only the share the link cannot carry is
// lost.
TEST_P(SendRoomQueue, WhatIsQueuedLeavesWithinHalfTheLatencyAndWholeBlocksAreTurnedAway) {
  const QueueCase& c = GetParam();
  constexpr std::size_t kBytes = 116 + 8 * 256;
  constexpr int kBlocks = 400;
  // Judged once the queue has filled and its drain was measured.
  constexpr int kWarmUp = 100;
  const std::int64_t cost = SendRoom::CostOf(kBytes);
  SendRoom room(pair_[0], capacity_, c.latency);
  std::vector<unsigned char> datagram(kBytes);
  std::vector<unsigned char> received(kBytes);
  double credit = 0;
  int admittedBlocks = 0, judgedBlocks = 0, mostWaited = 0;
  for (std::uint32_t block = 1; block <= kBlocks; ++block) {
    // What the link carried during the last block: each datagram tells when it was sent.
    for (credit += c.carried * c.datagramsPerBlock; credit >= 1; credit -= 1) {
      if (::recv(pair_[1], received.data(), received.size(), 0) <= 0) {
        credit = 0;
        break;
      }
      std::uint32_t sent = 0;
      std::memcpy(&sent, received.data(), sizeof sent);
      if (static_cast<int>(sent) > kWarmUp) mostWaited = std::max(mostWaited, static_cast<int>(block - sent));
    }
    std::memcpy(datagram.data(), &block, sizeof block);
    int admitted = 0;
    for (int i = 0; i < c.datagramsPerBlock; ++i) {
      if (!room.Claim(cost, block)) continue;
      ++admitted;
      ASSERT_EQ(::send(pair_[0], datagram.data(), datagram.size(), 0), static_cast<ssize_t>(kBytes))
          << "block " << block << ": the system refused a datagram let in: " << std::strerror(errno);
      room.Release(cost);
    }
    ASSERT_TRUE(admitted == 0 || admitted == c.datagramsPerBlock)
        << "block " << block << ": " << admitted << " of " << c.datagramsPerBlock << " datagrams let in";
    if (static_cast<int>(block) <= kWarmUp) continue;
    ++judgedBlocks;
    admittedBlocks += admitted > 0 ? 1 : 0;
  }
  EXPECT_LE(mostWaited, static_cast<int>(c.latency / 2) + 1) << "a datagram waited " << mostWaited << " blocks";
  const double share = static_cast<double>(admittedBlocks) / judgedBlocks;
  const double carried = std::min(c.carried, 1.0);
  EXPECT_GE(share, carried - 0.15) << admittedBlocks << " of " << judgedBlocks << " blocks sent";
  EXPECT_LE(share, carried + 0.05) << admittedBlocks << " of " << judgedBlocks << " blocks sent";
}

INSTANTIATE_TEST_SUITE_P(Links, SendRoomQueue,
                         testing::Values(QueueCase{"AlittleSlowerLatency8", 8, 1, 0.9},
                                         QueueCase{"ThreeQuartersLatency8", 8, 1, 0.75},
                                         QueueCase{"HalfThreeChannelsLatency4", 4, 3, 0.5},
                                         QueueCase{"KeepsUpThreeChannelsLatency8", 8, 3, 2.0}),
                         [](const testing::TestParamInfo<QueueCase>& info) { return info.param.name; });

// A unit's sockets, each with a queue of its own: one that cannot take its share of a
// block turns the block away on every socket, so that every instance loses the same
// blocks whichever socket its audio leaves through; the next block that fits goes out on
// all of them.
TEST(SendRoom, ABlockOneSocketCannotTakeYieldsOnEverySocket) {
  constexpr std::size_t kBytes = 116 + 8 * 1024;
  constexpr unsigned kLatency = 8;
  int pairs[2][2] = {{-1, -1}, {-1, -1}};
  for (auto& pair : pairs) ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, pair), 0);
  std::int64_t capacity = 0;
  {
    int bytes = 0;
    socklen_t length = sizeof bytes;
    ASSERT_EQ(::getsockopt(pairs[0][0], SOL_SOCKET, SO_SNDBUF, &bytes, &length), 0);
    capacity = bytes;
  }
  SendRoom first(pairs[0][0], capacity, kLatency);
  SendRoom second(pairs[1][0], capacity, kLatency);
  const std::int64_t cost = SendRoom::CostOf(kBytes);
  const std::vector<unsigned char> datagram(kBytes);
  // Block 1 goes out on both.
  EXPECT_TRUE(first.Admit(cost, 1));
  EXPECT_TRUE(second.Admit(cost, 1));
  for (SendRoom* room : {&first, &second}) {
    ASSERT_TRUE(room->Claim(cost, 1));
    room->Release(cost);
  }
  ASSERT_EQ(::send(pairs[0][0], datagram.data(), kBytes, 0), static_cast<ssize_t>(kBytes));
  ASSERT_EQ(::send(pairs[1][0], datagram.data(), kBytes, 0), static_cast<ssize_t>(kBytes));
  // The second socket's link takes nothing: its queue fills with what others sent.
  while (::send(pairs[1][0], datagram.data(), kBytes, 0) > 0) {
  }
  const bool firstFits = first.Admit(cost, 2);
  const bool secondFits = second.Admit(cost, 2);
  EXPECT_TRUE(firstFits);
  EXPECT_FALSE(secondFits);
  first.Refuse(2);
  second.Refuse(2);
  EXPECT_FALSE(first.Claim(cost, 2)) << "the first socket sent a block the second turned away";
  EXPECT_FALSE(second.Claim(cost, 2));
  // The second link drains: block 3 goes out on both.
  std::vector<unsigned char> received(kBytes);
  while (::recv(pairs[1][1], received.data(), received.size(), 0) > 0) {
  }
  EXPECT_TRUE(first.Admit(cost, 3));
  EXPECT_TRUE(second.Admit(cost, 3));
  EXPECT_TRUE(first.Claim(cost, 3));
  EXPECT_TRUE(second.Claim(cost, 3));
  first.Release(cost);
  second.Release(cost);
  for (auto& pair : pairs) {
    for (const int end : pair) ::close(end);
  }
}

}  // namespace
