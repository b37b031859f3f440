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
#include <ostream>
#include <string>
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
  SendRoom room(pair_[0], capacity_, c.latency, 1);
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
      if (!room.Claim(cost, block, block)) continue;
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
  SendRoom first(pairs[0][0], capacity, kLatency, 1);
  SendRoom second(pairs[1][0], capacity, kLatency, 1);
  const std::int64_t cost = SendRoom::CostOf(kBytes);
  const std::vector<unsigned char> datagram(kBytes);
  // Block 1 goes out on both.
  EXPECT_TRUE(first.Admit(cost, 1, 1));
  EXPECT_TRUE(second.Admit(cost, 1, 1));
  for (SendRoom* room : {&first, &second}) {
    ASSERT_TRUE(room->Claim(cost, 1, 1));
    room->Release(cost);
  }
  ASSERT_EQ(::send(pairs[0][0], datagram.data(), kBytes, 0), static_cast<ssize_t>(kBytes));
  ASSERT_EQ(::send(pairs[1][0], datagram.data(), kBytes, 0), static_cast<ssize_t>(kBytes));
  // The second socket's link takes nothing: its queue fills with what others sent.
  while (::send(pairs[1][0], datagram.data(), kBytes, 0) > 0) {
  }
  const bool firstFits = first.Admit(cost, 2, 2);
  const bool secondFits = second.Admit(cost, 2, 2);
  EXPECT_TRUE(firstFits);
  EXPECT_FALSE(secondFits);
  first.Refuse(2);
  second.Refuse(2);
  EXPECT_FALSE(first.Claim(cost, 2, 2)) << "the first socket sent a block the second turned away";
  EXPECT_FALSE(second.Claim(cost, 2, 2));
  // The second link drains: block 3 goes out on both.
  std::vector<unsigned char> received(kBytes);
  while (::recv(pairs[1][1], received.data(), received.size(), 0) > 0) {
  }
  EXPECT_TRUE(first.Admit(cost, 3, 3));
  EXPECT_TRUE(second.Admit(cost, 3, 3));
  EXPECT_TRUE(first.Claim(cost, 3, 3));
  EXPECT_TRUE(second.Claim(cost, 3, 3));
  first.Release(cost);
  second.Release(cost);
  for (auto& pair : pairs) {
    for (const int end : pair) ::close(end);
  }
}

// A datagram pair whose sending end has the send buffer of Debian's stock limit, which
// any system grants (twice the limit, as Linux doubles what is asked); `bytes`: that buffer.
void OpenStockSendQueue(int (&pair)[2], int& bytes) {
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, pair), 0) << std::strerror(errno);
  bytes = 212992;
  ASSERT_EQ(::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes), 0);
  socklen_t length = sizeof bytes;
  ASSERT_EQ(::getsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &bytes, &length), 0);
}

struct BurstCase {
  const char* name;
  unsigned latency;
  std::uint32_t span;
};

void PrintTo(const BurstCase& c, std::ostream* out) {
  *out << c.name << ": latency " << c.latency << ", " << c.span << " unit blocks a host block";
}

class SendRoomBurst : public testing::TestWithParam<BurstCase> {};

// A host block larger than a datagram goes out as several unit blocks at once, the counter
// standing meanwhile, and the link takes the burst while the host waits for its next
// block: the link keeps up, so every part of every burst goes out. Judged by the
// sequences, looks within a burst found the queue busy with no time gone by, took the link
// for slow, and turned later parts of the bursts away; at latency 2 half the latency was
// less than the burst itself.
TEST_P(SendRoomBurst, EveryPartOfAHostBlockGoesOutOnALinkThatKeepsUp) {
  const BurstCase& c = GetParam();
  // A unit block of a 16381-frame host block: 5461 frames.
  constexpr std::size_t kBytes = 116 + 8 * 5461;
  constexpr int kHostBlocks = 200;
  int pair[2] = {-1, -1};
  int bytes = 0;
  ASSERT_NO_FATAL_FAILURE(OpenStockSendQueue(pair, bytes));
  const std::int64_t cost = SendRoom::CostOf(kBytes);
  ASSERT_GE(bytes, c.span * cost + SendRoom::kRequestReserve) << "a burst does not fit the buffer";
  SendRoom room(pair[0], bytes, c.latency, c.span);
  const std::vector<unsigned char> datagram(kBytes);
  std::vector<unsigned char> received(kBytes);
  int refused = 0;
  std::string firstRefused;
  for (int host = 0; host < kHostBlocks; ++host) {
    // The counter moves on by the burst when the host block starts and stands meanwhile.
    const std::uint32_t first = 1 + static_cast<std::uint32_t>(host) * c.span;
    const std::uint32_t now = first + c.span - 1;
    for (std::uint32_t part = 0; part < c.span; ++part) {
      if (!room.Claim(cost, first + part, now)) {
        if (refused++ == 0) firstRefused = "host block " + std::to_string(host) + " part " + std::to_string(part);
        continue;
      }
      ASSERT_EQ(::send(pair[0], datagram.data(), datagram.size(), 0), static_cast<ssize_t>(kBytes))
          << "the system refused a datagram let in: " << std::strerror(errno);
      room.Release(cost);
      room.Spend(SendRoom::CostOf(120));
    }
    // The link carries the burst before the next host block.
    while (::recv(pair[1], received.data(), received.size(), 0) > 0) {
    }
  }
  EXPECT_EQ(refused, 0) << "first turned away: " << firstRefused;
  for (const int end : pair) ::close(end);
}

INSTANTIATE_TEST_SUITE_P(HostBlocks, SendRoomBurst,
                         testing::Values(BurstCase{"ThreePartsLatency8", 8, 3}, BurstCase{"ThreePartsLatency2", 2, 3},
                                         BurstCase{"TwoPartsLatency4", 4, 2}),
                         [](const testing::TestParamInfo<BurstCase>& info) { return info.param.name; });

// The stream's rate is the last block's until the drain is measured; a first block of
// MIDI alone, before any audio, gave a rate of almost nothing, and the first audio block,
// into an empty queue, was turned away on the socket the MIDI left.
TEST(SendRoom, TheFirstAudioAfterABlockOfMidiAloneGoesOutIntoAnEmptyQueue) {
  constexpr std::size_t kMidiBytes = 112 + 32 * 2;
  constexpr std::size_t kAudioBytes = 116 + 8 * 5461;
  int pair[2] = {-1, -1};
  int bytes = 0;
  ASSERT_NO_FATAL_FAILURE(OpenStockSendQueue(pair, bytes));
  SendRoom room(pair[0], bytes, 8, 3);
  std::vector<unsigned char> received(kAudioBytes);
  const auto send = [&](std::size_t size, std::uint32_t block, std::uint32_t now) {
    const std::int64_t cost = SendRoom::CostOf(size);
    if (!room.Claim(cost, block, now)) return false;
    const std::vector<unsigned char> datagram(size);
    const bool sent = ::send(pair[0], datagram.data(), size, 0) == static_cast<ssize_t>(size);
    room.Release(cost);
    return sent;
  };
  // The first host block: the notes only, in its second part; the link takes them.
  ASSERT_TRUE(send(kMidiBytes, 2, 3));
  while (::recv(pair[1], received.data(), received.size(), 0) > 0) {
  }
  // The next: the audio of its three parts.
  for (std::uint32_t block = 4; block <= 6; ++block) EXPECT_TRUE(send(kAudioBytes, block, 6)) << "block " << block;
  for (const int end : pair) ::close(end);
}

}  // namespace
