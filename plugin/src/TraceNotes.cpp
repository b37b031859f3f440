/*
 * Hands trace notes from one writing thread to one reading thread without a lock; when the ring is
 * full, new notes are dropped and counted.
 */
#include "TraceNotes.h"

bool TraceNotes::push(const TraceNote& note) {
  const std::size_t written = written_.load(std::memory_order_relaxed);
  if (written - read_.load(std::memory_order_acquire) >= kCapacity) {
    lost_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  notes_[written % kCapacity] = note;
  // Released after the note is copied, so the reader never sees a half-written one.
  written_.store(written + 1, std::memory_order_release);
  return true;
}

const TraceNote* TraceNotes::front() const {
  const std::size_t read = read_.load(std::memory_order_relaxed);
  if (read == written_.load(std::memory_order_acquire)) return nullptr;
  return &notes_[read % kCapacity];
}

// Call only after front gave a note, and once done with it: the writer may then reuse its slot.
void TraceNotes::pop() { read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
