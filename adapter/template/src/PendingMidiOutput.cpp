/*
 * Sender side of a ring buffer whose two counters only grow; the slot is the counter modulo the
 * capacity.
 */
#include "PendingMidiOutput.h"

#include <algorithm>
#include <cstring>

// At least one slot, since the capacity is used as a divisor.
PendingMidiOutput::PendingMidiOutput(std::size_t capacity)
    : events_(new Event[std::max<std::size_t>(capacity, 1)]()), capacity_(std::max<std::size_t>(capacity, 1)) {}

bool PendingMidiOutput::Post(std::int32_t deltaFrames, const char* bytes) {
  std::lock_guard<std::mutex> turn(senders_);
  const std::size_t posted = posted_.load(std::memory_order_relaxed);
  // The acquire pairs with the release in TakeAll, so a slot is reused only after its event was
  // read. With capacity 4, 6 posted and 2 taken, the ring is full.
  if (posted - taken_.load(std::memory_order_acquire) >= capacity_) return false;
  Event& event = events_[posted % capacity_];
  event.deltaFrames = deltaFrames;
  std::memcpy(event.bytes, bytes, sizeof event.bytes);
  // Publishes the event, so it must follow the writes to the slot.
  posted_.store(posted + 1, std::memory_order_release);
  return true;
}
