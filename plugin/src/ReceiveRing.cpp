/*
 * Keeps a fixed set of heap slots, each holding one audio reply: a packet head followed by the
 * samples of two channels. Make allocates the slots, and samplesOf gives out samples only when the
 * slot's packet carries the block and frame count asked for. A prefetch before that pulls the slot
 * into the cache and remembers which slot the block maps to, so slotOf need not work it out again.
 */
#include "ReceiveRing.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "QuorvinClient.h"
#include "StreamPacket.h"

namespace {

// The slot layout leaves 4 bytes after the 116-byte head, as the ring always has.
constexpr std::size_t kSlotHeadBytes = 120;
constexpr std::size_t kCacheLineBytes = 64;

}  // namespace

// A slot starts where its reply's samples fall on a cache line: the filing's conversion
// into it and the block's copy out of it then move whole lines, none split between two.
ReceiveRing ReceiveRing::Make(int frames, int* failures) {
  ReceiveRing ring;
  ring.frames_ = frames < 0 ? 0 : frames;
  // With 512 frames a slot takes 120 + 2 * 4 * 512 = 4216 bytes.
  const std::size_t bytes = kSlotHeadBytes + 2 * sizeof(float) * static_cast<std::size_t>(ring.frames_);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kSlots); ++i) {
    auto& storage = ring.storage_[i];
    // The extra cache line leaves room for a lead of up to 63 bytes.
    storage.reset(new (std::nothrow) unsigned char[bytes + kCacheLineBytes]);
    if (!storage) {
      if (failures) ++*failures;
      // One failed slot does not stop the rest.
      continue;
    }
    const auto samplesAt = reinterpret_cast<std::uintptr_t>(storage.get()) + kAudioPacketHeadBytes;
    // If the samples would fall 20 bytes into a line, the lead is 44; the outer remainder turns a
    // full 64 into 0.
    const std::size_t lead = (kCacheLineBytes - samplesAt % kCacheLineBytes) % kCacheLineBytes;
    ring.leads_[i] = static_cast<std::uint8_t>(lead);
    // A zeroed packet has 0 frames, which samplesOf refuses, so an unused slot never passes for
    // block 0.
    std::memset(storage.get() + lead, 0, bytes);
  }
  return ring;
}

QUORVIN_AUDIO_PATH AudioPacket* ReceiveRing::slot(int index) const {
  if (index < 0 || index >= kSlots) return nullptr;
  return reinterpret_cast<AudioPacket*>(bytesOf(static_cast<std::size_t>(index)));
}

QUORVIN_AUDIO_PATH int ReceiveRing::slotOf(std::uint32_t block) const {
  if (knownSlot_ >= 0 && knownBlock_ == block) return knownSlot_;
  return QuorvinClient::ReceiveSlotOf(block);
}

QUORVIN_AUDIO_PATH const float* ReceiveRing::samplesOf(std::uint32_t block, int channel, int frames) const {
  if (frames <= 0 || frames > frames_) return nullptr;
  const int slot = slotOf(block);
  if (slot < 0 || slot >= kSlots) return nullptr;
  const unsigned char* bytes = bytesOf(static_cast<std::size_t>(slot));
  if (!bytes) return nullptr;
  const auto* packet = reinterpret_cast<const AudioPacket*>(bytes);
  // The slot may still hold another block that maps to it, or a reply of another size.
  if (packet->header.sequence != block || packet->frames != frames) return nullptr;
  // The second channel follows the first as the reply carried them.
  const auto* samples = reinterpret_cast<const float*>(bytes + kAudioPacketHeadBytes);
  // channel must be 0 or 1. With 256 frames, channel 1 starts 256 floats in.
  return samples + static_cast<std::size_t>(channel) * static_cast<std::size_t>(frames);
}

QUORVIN_AUDIO_PATH void ReceiveRing::prefetch(std::uint32_t block, int frames) const {
  if (frames <= 0 || frames > frames_) return;
  const int slot = QuorvinClient::ReceiveSlotOf(block);
  if (slot < 0 || slot >= kSlots) return;
  knownBlock_ = block;
  knownSlot_ = slot;
  const unsigned char* bytes = bytesOf(static_cast<std::size_t>(slot));
  if (!bytes) return;
  // For 256 frames this is 116 + 2048 = 2164 bytes, or 34 prefetches.
  const std::size_t end = kAudioPacketHeadBytes + 2 * sizeof(float) * static_cast<std::size_t>(frames);
  for (std::size_t at = 0; at < end; at += kCacheLineBytes) __builtin_prefetch(bytes + at);
}

std::int64_t ReceiveRing::sequenceAt(int index) const {
  const AudioPacket* packet = slot(index);
  // The 64-bit result keeps -1 apart from every 32-bit block number.
  return packet ? static_cast<std::int64_t>(packet->header.sequence) : -1;
}

void ReceiveRing::swap(ReceiveRing& other) noexcept {
  storage_.swap(other.storage_);
  // A lead was worked out from its buffer's address, so it has to move with that buffer.
  leads_.swap(other.leads_);
  std::swap(frames_, other.frames_);
  std::swap(knownBlock_, other.knownBlock_);
  std::swap(knownSlot_, other.knownSlot_);
}
