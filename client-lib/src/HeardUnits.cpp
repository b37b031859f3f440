/*
 * Linear searches over a small table in which unit 0 marks an unused entry.
 */
#include "HeardUnits.h"

#include "QuorvinExport.h"

namespace {

// The signed difference survives the wrap: 2 is after 0xFFFFFFFF, since the difference is 3.
bool After(std::uint32_t block, std::uint32_t than) { return static_cast<std::int32_t>(block - than) > 0; }

}  // namespace

QUORVIN_AUDIO_PATH void HeardUnits::Note(std::uint32_t unit, std::uint32_t block) {
  if (unit == 0) return;
  for (Heard& entry : heard_) {
    if (entry.unit != unit) continue;
    if (After(block, entry.block)) entry.block = block;
    return;
  }
  // Once the table is full, this replaces the earliest noted unit, even one that answered
  // recently.
  heard_[next_] = Heard{unit, block};
  next_ = (next_ + 1) % kUnits;
}

QUORVIN_AUDIO_PATH bool HeardUnits::AnsweredAfter(std::uint32_t unit, std::uint32_t block) const {
  for (const Heard& entry : heard_)
    if (entry.unit == unit && unit != 0) return After(entry.block, block);
  return false;
}
