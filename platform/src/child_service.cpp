/*
 * Runs callers' jobs on one detached thread and reaps the children handed over to it. Run and
 * Adopt queue their entries under mutex_ and write to the eventfd, which ends the loop's poll. The
 * loop then takes both queues, runs the jobs without the lock and tries waitpid on its orphans. A
 * caller of Run sleeps on finished_ until its own entry is marked done. The first Run or Adopt
 * starts the thread.
 */
#include "child_service.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace win::detail {

namespace {
// Orphans without a pidfd are polled at this interval.
constexpr int kOrphanPollMs = 200;
}  // namespace

ChildService& ChildService::Instance() {
  // Never destroyed: the service thread outlives static destruction.
  static std::atomic<ChildService*> service{nullptr};
  // The pid that created the service. A process forked without exec inherits the pointer but not
  // the thread, and sees here that the service is not its own.
  static std::atomic<pid_t> owner{0};
  pid_t self = getpid();
  ChildService* current = service.load();
  if (current && owner.load() == self) return *current;
  auto* fresh = new ChildService;
  if (service.compare_exchange_strong(current, fresh)) {
    owner.store(self);
    return *fresh;
  }
  delete fresh;
  return *current;
}

int ChildService::StartLocked() {
  if (started_) return 0;
  if (wakeFd_ < 0) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) return errno;
  }
  // The thread must not take signals meant for the program; children reset the mask.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  // A new thread inherits its creator's mask, so signals are blocked before it exists and restored
  // right after.
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    std::thread(&ChildService::Loop, this).detach();
  } catch (const std::system_error& e) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Callers read 0 as success, so an error without a value becomes EAGAIN.
    return e.code().value() ? e.code().value() : EAGAIN;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  started_ = true;
  return 0;
}

void ChildService::Wake() {
  std::uint64_t one = 1;
  while (write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

int ChildService::Run(const std::function<void()>& job) {
  // The queue points at this stack entry, so Run may not return before done is set. A job must not
  // call Run: the thread it would wait for is its own.
  Job entry{&job};
  std::unique_lock lock(mutex_);
  if (int err = StartLocked()) return err;
  jobs_.push_back(&entry);
  Wake();
  finished_.wait(lock, [&] { return entry.done; });
  return 0;
}

void ChildService::Adopt(pid_t pid, int pidfd) {
  std::lock_guard lock(mutex_);
  if (StartLocked() != 0) {
    // No service thread: the child can only be reaped here if it has already ended.
    int status;
    waitpid(pid, &status, WNOHANG);
    if (pidfd >= 0) close(pidfd);
    return;
  }
  adopted_.push_back({pid, pidfd});
  Wake();
}

void ChildService::Loop() {
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({wakeFd_, POLLIN, 0});
    bool needsPolling = false;
    for (const Orphan& orphan : orphans_) {
      if (orphan.pidfd >= 0) {
        fds.push_back({orphan.pidfd, POLLIN, 0});
      } else {
        needsPolling = true;
      }
    }
    poll(fds.data(), fds.size(), needsPolling ? kOrphanPollMs : -1);

    std::uint64_t count;
    // Drained before the queues are taken: a wake that comes later leaves the eventfd readable, so
    // the next poll returns at once.
    while (read(wakeFd_, &count, sizeof count) > 0) {
    }
    std::deque<Job*> jobs;
    {
      std::lock_guard lock(mutex_);
      jobs.swap(jobs_);
      orphans_.insert(orphans_.end(), adopted_.begin(), adopted_.end());
      adopted_.clear();
    }
    for (Job* job : jobs) {
      (*job->work)();
      std::lock_guard lock(mutex_);
      job->done = true;
    }
    if (!jobs.empty()) finished_.notify_all();
    ReapOrphans();
  }
}

void ChildService::ReapOrphans() {
  std::erase_if(orphans_, [](const Orphan& orphan) {
    int status;
    pid_t result;
    do {
      result = waitpid(orphan.pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) return false;  // still running
    if (orphan.pidfd >= 0) close(orphan.pidfd);
    return true;  // reaped, or already reaped by someone else
  });
}

}  // namespace win::detail
