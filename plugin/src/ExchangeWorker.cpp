#include "ExchangeWorker.h"

#include <exception>
#include <utility>

#include "DebugMessage.h"
#include "testing/ExchangeWorkerProbe.h"

namespace {

// An exception that left this thread would end the host's process. The failed exchange
// is logged and its result still handed back: what it found stays at its defaults (no
// answer), and the instance's count of exchanges in flight comes back down.
void RunContained(const std::function<void()>& exchange) {
  try {
    exchange();
  } catch (const std::exception& failure) {
    PrettyDebugMessage(__FILE_NAME__, "ExchangeWorker::run", __LINE__, "an exchange failed: %s\n", failure.what());
  } catch (...) {
    PrettyDebugMessage(__FILE_NAME__, "ExchangeWorker::run", __LINE__, "an exchange failed\n");
  }
}

}  // namespace

ExchangeWorker& ExchangeWorker::Get() {
  static ExchangeWorker worker;
  return worker;
}

// Runs when the module unloads: the thread runs the module's code, so it must be gone
// first, even if that means waiting for the exchange it is in.
ExchangeWorker::~ExchangeWorker() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  queue_.clear();
  std::thread thread = std::move(thread_);
  lock.unlock();
  wake_.notify_all();
  if (thread.joinable()) thread.join();
}

ExchangeWorker::Owner ExchangeWorker::attach() {
  std::unique_lock lock(mutex_);
  const Owner owner = ++lastOwner_;
  results_[owner];
  if (!running_) startThread();
  return owner;
}

void ExchangeWorker::startThread() {
  // A thread that left its loop has released the lock for good: joining it is prompt.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  thread_ = std::thread(&ExchangeWorker::run, this);
}

void ExchangeWorker::detach(Owner owner) {
  std::vector<Job> dropped;
  std::vector<std::function<void()>> untaken;
  {
    std::lock_guard lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (it->owner == owner) {
        dropped.push_back(std::move(*it));
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
    if (const auto found = results_.find(owner); found != results_.end()) {
      untaken = std::move(found->second);
      results_.erase(found);
    }
  }
  wake_.notify_all();
  settled_.notify_all();
  // The dropped work is destroyed here, outside the lock.
}

void ExchangeWorker::post(Owner owner, std::function<void()> exchange, std::function<void()> apply) {
  {
    std::lock_guard lock(mutex_);
    if (!results_.contains(owner) || stopping_) return;
    queue_.push_back(Job{owner, std::move(exchange), std::move(apply)});
  }
  wake_.notify_one();
}

std::vector<std::function<void()>> ExchangeWorker::takeResults(Owner owner) {
  std::lock_guard lock(mutex_);
  const auto found = results_.find(owner);
  if (found == results_.end()) return {};
  return std::exchange(found->second, {});
}

void ExchangeWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty() || results_.empty(); });
    if (stopping_ || queue_.empty()) break;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    RunContained(job.exchange);
    lock.lock();
    busy_ = false;
    // An owner that detached meanwhile gets nothing: its result goes with the job.
    if (const auto found = results_.find(job.owner); job.apply && found != results_.end()) {
      found->second.push_back(std::move(job.apply));
    }
    settled_.notify_all();
  }
  running_ = false;
  settled_.notify_all();
}

bool ExchangeWorkerProbe::WaitSettled(std::chrono::milliseconds timeout) {
  ExchangeWorker& worker = ExchangeWorker::Get();
  std::unique_lock lock(worker.mutex_);
  return worker.settled_.wait_for(lock, timeout, [&] { return worker.queue_.empty() && !worker.busy_; });
}

std::size_t ExchangeWorkerProbe::InProgress() {
  ExchangeWorker& worker = ExchangeWorker::Get();
  std::lock_guard lock(worker.mutex_);
  return worker.queue_.size() + (worker.busy_ ? 1 : 0);
}
