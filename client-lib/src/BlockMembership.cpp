#include "BlockMembership.h"

#include <cmath>

#include "QuorvinExport.h"

namespace QuorvinClient {
namespace {

// A transport move this far off a whole number of blocks tells nothing.
constexpr double kBlockTolerance = 0.25;
// More blocks than this apart: a relocation, not a stretch the host left the instance out of.
constexpr double kMostBlocks = 1 << 20;

// The host blocks the instance's move spans, measured in the block's moves; 0: no answer.
QUORVIN_AUDIO_PATH std::uint32_t BlocksMoved(double own, double perBlock) {
  if (!std::isfinite(own) || !std::isfinite(perBlock) || perBlock == 0.0) return 0;
  // One block alike, also where a loop's wrap sent every transport back by one length.
  if (std::fabs(own - perBlock) <= kBlockTolerance * std::fabs(perBlock)) return 1;
  if (own <= 0.0 || perBlock < 0.0) return 0;
  const double blocks = own / perBlock;
  const double whole = std::round(blocks);
  if (whole < 1.0 || whole > kMostBlocks || std::fabs(blocks - whole) > kBlockTolerance) return 0;
  return static_cast<std::uint32_t>(whole);
}

// The host calls the blocks at their time: the last two began about a block apart. One
// faster (an offline render) or slower (a host that waits, a stall) says nothing by the clock.
QUORVIN_AUDIO_PATH bool RunsInRealTime(const BlockStart& start, const BlockUnderWay& block) {
  return start.seconds > 0.0 && std::isfinite(block.startedAt) && std::isfinite(block.interval) &&
         block.interval >= 0.5 * start.seconds && block.interval <= 1.5 * start.seconds;
}

}  // namespace

QUORVIN_AUDIO_PATH BlockDecision ChooseBlock(std::uint32_t own, const BlockStart& start, const BlockUnderWay& block) {
  const std::uint32_t span = start.span > 0 ? start.span : 1;
  if (own == block.counter) return {BlockChoice::Start, 1};
  if (const std::uint32_t moved = BlocksMoved(start.advance, block.advance)) {
    const std::uint32_t target = own + moved * span;
    if (target == block.counter) return {BlockChoice::Join, moved};
    if (target == block.counter + span) return {BlockChoice::Start, moved};
    if (target + span == block.counter) return {BlockChoice::JoinPrevious, moved};
  }
  // After a late cycle the clock misleads (a block under way that began late looks new);
  // the host's own time does not.
  if (block.hostTimeMarksBlocks || !RunsInRealTime(start, block)) return {};
  // One a block behind is left to the count (it joins): by the clock alone, an instance late
  // in a cycle that takes most of its period looks like one back after a cycle away.
  if (block.counter - own == span) return {};
  const double now = start.Now();
  if (!std::isfinite(now)) return {};
  const double elapsed = now - block.startedAt;
  return {elapsed >= 0.5 * start.seconds ? BlockChoice::Start : BlockChoice::Join, 0};
}

}  // namespace QuorvinClient
