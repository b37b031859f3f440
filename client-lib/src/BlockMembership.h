#pragma once
// Which host block an instance's unit block belongs to: the block under way, which it
// joins, or a new one, which it starts. The counter says it for an instance that took
// part in the block under way (it starts the next). For any other, its cycle says it:
// the transport moved as far since the instance's last block as the block under way
// moved per block (joins) or one block more (starts), at any play rate and across a
// moved playhead (one block less: another instance's call ran past its block and left it
// before this one came to it); where the transport tells nothing (stopped, no position) and
// the host's time does not mark blocks, a host running in real time does for an instance
// back from further away than a block: it starts when the block under way began half a
// block ago or more, and joins it otherwise. Left undecided (an instance a block behind,
// whose lateness in a full cycle the clock cannot tell from a cycle away, or a host whose
// time marks its blocks, which says it whatever the machine's pace), the caller decides.
#include <cstdint>

#include "BlockStart.h"

namespace QuorvinClient {

// The block under way as the client knows it.
struct BlockUnderWay {
  std::uint32_t counter = 0;
  std::uint32_t span = 1;
  // The transport's move per host block, as its starter saw it; unknown as BlockStart.
  double advance = BlockStart::kUnknown;
  // The steady clock when it began, and between the last two blocks' beginnings.
  double startedAt = BlockStart::kUnknown;
  double interval = BlockStart::kUnknown;
  // The host's time marks blocks: one time for every call of a block, another for the next.
  bool hostTimeMarksBlocks = false;
};

// JoinPrevious: the block before the one under way, which another instance left within one
// call of its own (a call longer than a block) before this one came to it.
enum class BlockChoice { Start, Join, JoinPrevious, Undecided };

struct BlockDecision {
  BlockChoice choice = BlockChoice::Undecided;
  // Host blocks the transport says passed since the instance's own; 0 where it does not tell.
  std::uint32_t blocks = 0;
};

BlockDecision ChooseBlock(std::uint32_t own, const BlockStart& start, const BlockUnderWay& block);

}  // namespace QuorvinClient
