/*
 * Keeps recent audio blocks per channel in kDepth slots, picked by sequence modulo kDepth; a newer
 * block overwrites the older one in its slot.
 */
#include "sim/BlockStore.h"

namespace simunit {

void BlockStore::Store(const unitcodec::AudioDatagram& audio) {
  if (audio.channel >= kChannelCount) return;
  blocks_[audio.channel][audio.head.sequence % kDepth] = audio;
}

const unitcodec::AudioDatagram* BlockStore::Find(unsigned channel, std::uint32_t sequence) const {
  if (channel >= kChannelCount) return nullptr;
  const auto& block = blocks_[channel][sequence % kDepth];
  // Blocks kDepth apart share a slot.
  return block && block->head.sequence == sequence ? &*block : nullptr;
}

}  // namespace simunit
