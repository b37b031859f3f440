#include "SendBuffers.h"

#include <cstdint>
#include <new>
#include <pthread.h>

#include "QuorvinExport.h"

SendBuffers::SendBuffers(std::size_t count, std::size_t bytes) : storage_(count, bytes) {
  flags_.reset(new (std::nothrow) Flag[count]);
  if (!flags_ || !storage_.Valid()) {
    flags_.reset();
    storage_.Release();
    return;
  }
  count_ = count;
}

QUORVIN_AUDIO_PATH int SendBuffers::Claim() {
  if (count_ == 0) return -1;
  // The thread's identity is the address of its control block, which is neither
  // thread-local storage nor a system call; pages apart, so its low bits say little.
  const auto self = static_cast<std::size_t>(::pthread_self());
  // Mixed into the high bits, then scaled into [0, count_) by a multiplication, not a division.
  const auto hash = static_cast<std::uint32_t>((std::uint64_t{self >> 12} * 0x9e3779b97f4a7c15u) >> 32);
  const std::size_t start = static_cast<std::size_t>((std::uint64_t{hash} * count_) >> 32);
  for (std::size_t step = 0; step < count_; ++step) {
    const std::size_t index = start + step < count_ ? start + step : start + step - count_;
    std::atomic<bool>& taken = flags_[index].taken;
    if (!taken.load(std::memory_order_relaxed) && !taken.exchange(true, std::memory_order_acquire)) {
      return static_cast<int>(index);
    }
  }
  return -1;
}
