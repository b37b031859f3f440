/*
 * Keeps a fixed set of threads that share out the instances of one cycle at a time. runCycle
 * publishes the block under the mutex and waits; each worker claims the next index, runs the block
 * unlocked and counts it as done.
 */
#include "AudioThreads.h"

#include <algorithm>

namespace vsthost {

AudioThreads::AudioThreads(std::size_t threads, const std::function<void(std::size_t)>& start) {
  // At least one thread, or runCycle would wait forever for its instances.
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
    threads_.emplace_back([this, start, i] {
      if (start) start(i);
      work();
    });
  }
}

AudioThreads::~AudioThreads() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  started_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void AudioThreads::runCycle(std::size_t instances, const std::function<void(std::size_t)>& block) {
  std::unique_lock lock(mutex_);
  block_ = &block;
  instances_ = instances;
  next_ = 0;
  done_ = 0;
  ++cycle_;
  started_.notify_all();
  finished_.wait(lock, [this] { return done_ == instances_; });
  block_ = nullptr;
}

void AudioThreads::work() {
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    started_.wait(lock, [&] { return stop_ || cycle_ != seen; });
    if (stop_) return;
    seen = cycle_;
    while (next_ < instances_) {
      const std::size_t index = next_++;
      // Read under the lock; runCycle clears it only once all indices are done.
      const auto* block = block_;
      lock.unlock();
      (*block)(index);
      lock.lock();
      if (++done_ == instances_) finished_.notify_all();
    }
  }
}

}  // namespace vsthost
