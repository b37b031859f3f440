#include "SendRoom.h"

#include <algorithm>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include "QuorvinExport.h"

namespace {

// Where the room is parked while a block is turned away: below any cost, and far
// enough from the bottom that the requests spent meanwhile cannot wrap it.
constexpr std::int64_t kParkedRoom = INT64_MIN / 4;
// Without a look at the queue, the system decides.
constexpr std::int64_t kRoomUnlooked = INT64_MAX / 4;
// What the system counts for a datagram of n bytes on a link of Ethernet's frame size,
// as measured: a buffer of a power of two for one that fits a frame, about 2304 bytes
// for each frame of one cut into frames. Used only to read the queue's count in costs.
constexpr std::int64_t kFramePayload = 1472;
constexpr std::int64_t kFragmentPayload = 1480;
constexpr std::int64_t kFragmentCharge = 2304;

std::int64_t SystemChargeOf(std::int64_t bytes) {
  if (bytes > kFramePayload) {
    return kFragmentCharge * (1 + (bytes - kFramePayload + kFragmentPayload - 1) / kFragmentPayload);
  }
  std::int64_t memory = 512;
  while (memory < bytes + 320) memory *= 2;
  return memory + 256;
}

}  // namespace

SendRoom::SendRoom(int handle, std::int64_t capacity, unsigned latency, std::size_t span)
    : handle_(handle),
      capacity_(capacity),
      halfBlocksQueued_(QueuedHalfBlocks(latency, span)),
      span_(static_cast<std::int64_t>(std::max<std::size_t>(span, 1))),
      measuredBlocks_(std::max(latency, 4u)) {}

QUORVIN_AUDIO_PATH bool SendRoom::ClaimSlowly(std::int64_t cost, std::uint32_t block, std::uint32_t now) {
  // A datagram of an earlier block (an instance one behind) follows what was decided
  // for the block under way.
  if (!started_ || static_cast<std::int32_t>(block - block_) > 0) StartBlock(cost, block, now);
  if (!refusing_ && left_ < cost && left_ + slack_ < cost) Look(now);
  if (refusing_ || left_ + slack_ < cost) {
    offered_ += cost;
    return false;
  }
  left_ -= cost;
  offered_ += cost;
  sending_.fetch_add(cost, std::memory_order_relaxed);
  return true;
}

QUORVIN_AUDIO_PATH bool SendRoom::Admit(std::int64_t cost, std::uint32_t block, std::uint32_t now) {
  if (!started_ || static_cast<std::int32_t>(block - block_) > 0) StartBlock(cost, block, now);
  return block != block_ || !refusing_;
}

QUORVIN_AUDIO_PATH void SendRoom::Refuse(std::uint32_t block) {
  if (!started_ || block != block_ || refusing_) return;
  refusing_ = true;
  parkedLeft_ = left_;
  left_ = kParkedRoom;
}

QUORVIN_AUDIO_PATH void SendRoom::StartBlock(std::int64_t cost, std::uint32_t block, std::uint32_t now) {
  if (refusing_) {
    // What the requests took while the block was turned away.
    left_ = parkedLeft_ + (left_ - kParkedRoom);
    refusing_ = false;
  }
  // The room known before the stream's rate was is bounded by the buffer alone.
  const bool rateFirstKnown = blockCost_ <= 0 && offered_ > 0;
  // A block is at least as large as its first datagram: the last one, of MIDI alone
  // before the audio began, gave a rate of almost nothing, and turned the first audio away.
  if (started_) blockCost_ = std::max(offered_, cost);
  offered_ = 0;
  block_ = block;
  started_ = true;
  const std::int64_t bytes = std::max<std::int64_t>((cost - 1024) * 4 / 7, 0);
  costPerCharge_ = cost * 1024 / SystemChargeOf(bytes);
  // The whole block, as large as the last, or nothing of it.
  const std::int64_t whole = std::max(blockCost_, cost);
  if (left_ < whole || rateFirstKnown) Look(now);
  if (left_ >= whole) return;
  refusing_ = true;
  parkedLeft_ = left_;
  left_ = kParkedRoom;
}

QUORVIN_AUDIO_PATH void SendRoom::Look(std::uint32_t now) {
  // What is being sent is read first: one handed to the system since is then counted
  // twice, never not at all.
  const std::int64_t sending = sending_.load(std::memory_order_acquire);
  int queued = 0;
  if (handle_ < 0 || capacity_ <= 0 || ::ioctl(handle_, SIOCOUTQ, &queued) != 0) {
    left_ = kRoomUnlooked;
    slack_ = 0;
    looked_ = false;
    return;
  }
  const std::int64_t ahead = queued * costPerCharge_ / 1024 + sending;
  MeasureDrain(queued, ahead, now);
  const std::int64_t buffered = capacity_ - kRequestReserve - queued - sending;
  // The stream's own rate until the drain is measured; the buffer alone until the
  // stream's is known. A host block's burst into an empty queue waits for nothing but
  // itself.
  const std::int64_t drain = drainPerBlock_ > 0 ? drainPerBlock_ : blockCost_;
  const std::int64_t timely =
      drain > 0 ? std::min(std::max(halfBlocksQueued_ * drain / 2, span_ * blockCost_) - ahead, buffered) : buffered;
  left_ = timely;
  slack_ = buffered - timely;
  looked_ = true;
  lookCounter_ = now;
  leftAtLook_ = left_;
  queuedAtLook_ = ahead;
}

// A look that finds datagrams still queued tells that the link was busy since the last
// look (what was claimed since went out right after it, and the queue is served in
// order): what left is what it carries. One that finds the queue empty tells only that
// the link took all it was given; once the looks of a whole measurement found it so,
// the link keeps up, and the stream's rate stands in again.
QUORVIN_AUDIO_PATH void SendRoom::MeasureDrain(std::int64_t queued, std::int64_t ahead, std::uint32_t now) {
  if (!looked_) return;
  // Looks within one burst are no time apart, however far their blocks' sequences are.
  const std::uint32_t elapsed = now - lookCounter_;
  if (queued <= 0) {
    emptyBlocks_ += elapsed;
    if (emptyBlocks_ < measuredBlocks_) return;
    drainPerBlock_ = 0;
    drained_ = 0;
    drainedBlocks_ = 0;
    return;
  }
  emptyBlocks_ = 0;
  // Claimed since, the requests included.
  const std::int64_t claimed = leftAtLook_ - left_;
  drained_ += std::max<std::int64_t>(queuedAtLook_ + claimed - ahead, 0);
  drainedBlocks_ += elapsed;
  if (drainedBlocks_ < measuredBlocks_) return;
  drainPerBlock_ = std::max<std::int64_t>(drained_ / drainedBlocks_, 1);
  drained_ = 0;
  drainedBlocks_ = 0;
}
