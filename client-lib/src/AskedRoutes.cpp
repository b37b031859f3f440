/*
 * Keeps recent asks in a ring indexed by block number, which both queries read through one checked
 * lookup.
 */
#include "AskedRoutes.h"

#include "QuorvinExport.h"

QUORVIN_AUDIO_PATH void AskedRoutes::Note(std::uint32_t block, std::uint32_t unit, int channel) {
  asks_[block % kSlots] = Ask{block, unit, channel};
}

QUORVIN_AUDIO_PATH const AskedRoutes::Ask* AskedRoutes::Find(std::uint32_t block) const {
  const Ask& ask = asks_[block % kSlots];
  // Blocks 3 and 20 share slot 3, so the number must match; unit 0 marks a slot never filled.
  return ask.unit != 0 && ask.block == block ? &ask : nullptr;
}

QUORVIN_AUDIO_PATH bool AskedRoutes::AskedElsewhere(std::uint32_t block, std::uint32_t unit, int channel) const {
  const Ask* ask = Find(block);
  return ask && (ask->unit != unit || ask->channel != channel);
}

// Not the negation of AskedElsewhere: both answer false for a block no longer held.
QUORVIN_AUDIO_PATH bool AskedRoutes::AskedOf(std::uint32_t block, std::uint32_t unit, int channel) const {
  const Ask* ask = Find(block);
  return ask && ask->unit == unit && ask->channel == channel;
}
