/*
 * Keeps one queue per thread in a process-wide table, along with the owner of each thread timer,
 * all under one mutex. A thread's first CurrentQueue call creates and registers its queue, and the
 * thread's exit unregisters and closes it. Other threads reach a queue through Find, whose shared
 * pointer keeps the object alive even after its thread has ended.
 */
#include "queue_registry.h"

#include "win/message.h"

namespace win::detail {

namespace {

thread_local bool t_queueGone = false;

// Owns the thread's queue; the thread's exit closes it and frees its timers.
struct QueueHolder {
  QueueHolder() : queue(QueueRegistry::Instance().Create(GetCurrentThreadId())) {}
  ~QueueHolder() {
    // Set first, so that code run by Remove or later in the thread's exit gets null from
    // CurrentQueue instead of the dying holder.
    t_queueGone = true;
    QueueRegistry::Instance().Remove(queue);
  }
  std::shared_ptr<ThreadQueue> queue;
};

}  // namespace

QueueRegistry& QueueRegistry::Instance() {
  static QueueRegistry* registry = new QueueRegistry;  // never destroyed: used from thread exits
  return *registry;
}

std::shared_ptr<ThreadQueue> QueueRegistry::Find(DWORD threadId) {
  std::lock_guard lock(mutex_);
  auto it = queues_.find(threadId);
  return it == queues_.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadQueue> QueueRegistry::Create(DWORD threadId) {
  auto queue = std::make_shared<ThreadQueue>(threadId);
  std::lock_guard lock(mutex_);
  // A reused thread id replaces the queue of the thread that had it before.
  queues_[threadId] = queue;
  return queue;
}

void QueueRegistry::Remove(const std::shared_ptr<ThreadQueue>& queue) {
  {
    std::lock_guard lock(mutex_);
    auto it = queues_.find(queue->ThreadId());
    // A newer thread may have reused the id; its queue is a different object and must stay.
    if (it != queues_.end() && it->second == queue) queues_.erase(it);
    for (UINT_PTR id : queue->ThreadTimerIds()) timerOwners_.erase(id);
  }
  // Closed after mutex_ is released, so Close does not run under the registry's lock.
  queue->Close();
}

UINT_PTR QueueRegistry::NewTimerId() { return nextTimerId_.fetch_add(1, std::memory_order_relaxed); }

void QueueRegistry::IndexTimer(UINT_PTR id, DWORD threadId) {
  std::lock_guard lock(mutex_);
  timerOwners_[id] = threadId;
}

void QueueRegistry::UnindexTimer(UINT_PTR id) {
  std::lock_guard lock(mutex_);
  timerOwners_.erase(id);
}

DWORD QueueRegistry::TimerOwner(UINT_PTR id) {
  std::lock_guard lock(mutex_);
  auto it = timerOwners_.find(id);
  return it == timerOwners_.end() ? 0 : it->second;
}

ThreadQueue* CurrentQueue() {
  if (t_queueGone) return nullptr;
  thread_local QueueHolder holder;
  return holder.queue.get();
}

}  // namespace win::detail
