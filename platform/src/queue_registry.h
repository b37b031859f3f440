#pragma once
// Every live thread queue by thread id, and which thread owns each thread timer.
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "thread_queue.h"

namespace win::detail {

class QueueRegistry {
 public:
  static QueueRegistry& Instance();

  std::shared_ptr<ThreadQueue> Find(DWORD threadId);
  std::shared_ptr<ThreadQueue> Create(DWORD threadId);
  // The thread has ended: its queue closes and its timer ids are forgotten.
  void Remove(const std::shared_ptr<ThreadQueue>& queue);

  UINT_PTR NewTimerId();
  void IndexTimer(UINT_PTR id, DWORD threadId);
  void UnindexTimer(UINT_PTR id);
  // Thread owning a live thread timer, 0 when there is none.
  DWORD TimerOwner(UINT_PTR id);

 private:
  QueueRegistry() = default;

  std::mutex mutex_;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues_;
  std::unordered_map<UINT_PTR, DWORD> timerOwners_;
  // Thread timer ids start well above the small ids callers pick for window timers.
  std::atomic<UINT_PTR> nextTimerId_{0x10000};
};

// The calling thread's queue, created on first use. Null once the thread is ending.
ThreadQueue* CurrentQueue();

}  // namespace win::detail
