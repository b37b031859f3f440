#pragma once
// The audio threads of a host with a parallel process graph. One host cycle runs the
// block of every instance: each thread takes the next instance not yet run, so the
// instances of one cycle run on several threads and in an order that changes from
// cycle to cycle. A cycle ends when every block of it is done; the next starts after.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vsthost {

class AudioThreads {
 public:
  // `start`, when given, runs first on each thread with its index, as a host sets up its
  // audio threads (their cores, their priority) before the first cycle.
  explicit AudioThreads(std::size_t threads, const std::function<void(std::size_t)>& start = {});
  ~AudioThreads();

  AudioThreads(const AudioThreads&) = delete;
  AudioThreads& operator=(const AudioThreads&) = delete;

  // Runs block(0) ... block(instances - 1) on the threads; returns when all are done.
  void runCycle(std::size_t instances, const std::function<void(std::size_t)>& block);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable started_, finished_;
  const std::function<void(std::size_t)>* block_ = nullptr;
  std::size_t instances_ = 0;
  std::size_t next_ = 0;
  std::size_t done_ = 0;
  std::uint64_t cycle_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vsthost
