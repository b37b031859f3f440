#pragma once
// How a host block travels to a unit. One AUDI datagram carries at most
// kMaxDatagramFrames frames (116 + 8 x 8173 bytes is the most a UDP datagram over IPv4
// holds), and the unit answers each request with one datagram per channel. A longer
// host block is streamed as `span` unit blocks of `frames` each: consecutive sequences
// ending at the block count the instance takes, each with its own audio, MIDI,
// request and reply. The plug-in and the client library both split by this rule, so
// that the requests, the receive slots and the blocks played agree.
#include <cstdint>

namespace QuorvinClient {

inline constexpr int kMaxDatagramFrames = 8173;
// Unit blocks per host block at most: the receive ring (17 slots) must hold a host
// block's replies and the latency in front of them.
inline constexpr int kMaxUnitBlocksPerHostBlock = 8;
// The largest host block that can be streamed.
inline constexpr int kMaxStreamedHostFrames = kMaxDatagramFrames * kMaxUnitBlocksPerHostBlock;

struct UnitBlocks {
  int span = 1;    // unit blocks per host block; 0: the host block is too large to stream
  int frames = 0;  // frames of each unit block
  bool operator==(const UnitBlocks&) const = default;
};

// A block that fits one datagram goes whole. A longer one is cut into the fewest equal
// parts that fit; when no such count up to the limit divides it, into the fewest parts
// that fit, the last one padded with silence.
constexpr UnitBlocks UnitBlocksOf(int hostFrames) {
  if (hostFrames <= kMaxDatagramFrames) return {1, hostFrames < 0 ? 0 : hostFrames};
  if (hostFrames > kMaxStreamedHostFrames) return {0, 0};
  const int fewest = (hostFrames + kMaxDatagramFrames - 1) / kMaxDatagramFrames;
  for (int span = fewest; span <= kMaxUnitBlocksPerHostBlock; ++span) {
    if (hostFrames % span == 0) return {span, hostFrames / span};
  }
  return {fewest, (hostFrames + fewest - 1) / fewest};
}

static_assert(UnitBlocksOf(8173) == UnitBlocks{1, 8173});
static_assert(UnitBlocksOf(8192) == UnitBlocks{2, 4096});
static_assert(UnitBlocksOf(16384) == UnitBlocks{4, 4096});
static_assert(UnitBlocksOf(8191) == UnitBlocks{2, 4096});
static_assert(UnitBlocksOf(kMaxStreamedHostFrames + 1) == UnitBlocks{0, 0});

// The latency in host blocks that a split host block plays with: the latency in unit
// blocks as near as whole host blocks give it, at least one (each part's reply was asked
// for at the end of an earlier host block) and at most what the 17 receive slots hold
// with the host block whose replies may come in meanwhile.
constexpr std::uint32_t HostBlockLatency(std::uint32_t latency, int span) {
  if (span <= 1) return latency;
  const auto perBlock = static_cast<std::uint32_t>(span);
  const std::uint32_t highest = 17 / perBlock - 1;
  const std::uint32_t blocks = (latency + perBlock / 2) / perBlock;
  return blocks < 1 ? 1 : blocks > highest ? highest : blocks;
}

static_assert(HostBlockLatency(8, 2) == 4);
static_assert(HostBlockLatency(8, 3) == 3);
static_assert(HostBlockLatency(2, 2) == 1);
static_assert(HostBlockLatency(2, 3) == 1);
static_assert(HostBlockLatency(8, 5) == 2);
static_assert(HostBlockLatency(16, 2) == 7);
static_assert(HostBlockLatency(8, 8) == 1);

// How many unit blocks back from the one it is in an instance plays: the latency, or for
// a split host block that many whole host blocks. The plug-in plays by it and the library
// files replies by it.
constexpr std::uint32_t BlocksBack(std::uint32_t latency, int span) {
  return span > 1 ? HostBlockLatency(latency, span) * static_cast<std::uint32_t>(span) : latency;
}

static_assert(BlocksBack(8, 1) == 8);
static_assert(BlocksBack(8, 2) == 8);
static_assert(BlocksBack(8, 3) == 9);
static_assert(BlocksBack(2, 8) == 8);

}  // namespace QuorvinClient
