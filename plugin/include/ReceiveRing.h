#pragma once
// The 17 receive slots of one instance. The client library's slot for block n
// (QuorvinClient::ReceiveSlotOf: n mod 17 until the counter wraps) holds the unit's
// answer for it: an AUDI head in host order, then the block's two channels.
#include <array>
#include <cstdint>
#include <memory>

struct AudioPacket;

class ReceiveRing {
 public:
  static constexpr int kSlots = 17;

  ReceiveRing() = default;
  // Zero-filled slots for replies of up to `frames`; a slot that cannot be allocated stays
  // empty and is counted in `failures`.
  static ReceiveRing Make(int frames, int* failures);

  int frames() const { return frames_; }
  AudioPacket* slot(int index) const;
  // The samples of one channel of the slot for block `block`, a reply of `frames`, or
  // null when the slot is empty or holds another block or a reply of another size.
  // Audio thread, inside the stream lock.
  const float* samplesOf(std::uint32_t block, int channel, int frames) const;
  // Asks the memory for the slot of block `block`, a reply of `frames`, ahead of
  // samplesOf: the replies are written long before they play, and are far from the
  // processor by then. Only a hint, but samplesOf finds the block's slot without asking
  // the client library again.
  void prefetch(std::uint32_t block, int frames) const;
  // The sequence a slot holds, -1 when it is empty.
  std::int64_t sequenceAt(int index) const;

  void swap(ReceiveRing& other) noexcept;

 private:
  int slotOf(std::uint32_t block) const;
  unsigned char* bytesOf(std::size_t index) const {
    unsigned char* storage = storage_[index].get();
    return storage ? storage + leads_[index] : nullptr;
  }

  // Each slot's memory, and how far into it the slot starts.
  std::array<std::unique_ptr<unsigned char[]>, kSlots> storage_{};
  std::array<std::uint8_t, kSlots> leads_{};
  int frames_ = 0;
  // The slot prefetch found last, for its block (audio thread only). samplesOf checks
  // the slot's sequence whichever slot it reads.
  mutable std::uint32_t knownBlock_ = 0;
  mutable int knownSlot_ = -1;
};
