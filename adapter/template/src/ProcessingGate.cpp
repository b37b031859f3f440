#include "ProcessingGate.h"

bool ProcessingGate::OnBlockThread() const {
  return blockThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void ProcessingGate::Close() {
  // The block's own thread (a plug-in calling its host back) neither waits for its block
  // nor queues behind a change that waits for that block: both would wait forever. Every
  // other change waits for the block, so this one runs alone.
  if (OnBlockThread()) {
    changes_.fetch_add(1, std::memory_order_seq_cst);
    return;
  }
  changeLock_.Enter();
  changes_.fetch_add(1, std::memory_order_seq_cst);
  // At most the block in progress; the audio thread starts no other while a change is on.
  while (inBlock_.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

void ProcessingGate::Open() {
  const bool fromBlock = OnBlockThread();
  changes_.fetch_sub(1, std::memory_order_release);
  if (!fromBlock) changeLock_.Leave();
}
