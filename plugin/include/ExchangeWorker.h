#pragma once
// Runs the plug-in's patch-protocol exchanges on a thread of the module's own, so that
// no host call waits for a unit: a unit that stalls, drips its reply or vanishes holds
// this thread, never the host's window, audio or automation thread.
//
// One thread serves every instance, one exchange at a time in the order they were
// posted. An exchange works on values copied when it was posted and touches no
// instance; what it found is applied by its instance, on that instance's own side,
// when the instance takes its results. Detaching an instance drops its queued
// exchanges and its untaken results at once, without waiting for one that is running.
// The thread ends by itself once no instance is attached and nothing is queued; the
// next attach or the module's unload joins it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

class ExchangeWorker {
 public:
  // An attached instance; never reused, so a late result cannot reach a newer instance.
  using Owner = std::uint64_t;

  static ExchangeWorker& Get();
  ~ExchangeWorker();

  Owner attach();
  void detach(Owner owner);
  // `exchange` runs on the worker; `apply`, when given, is handed back to the owner,
  // also when the exchange threw (that is logged, and the worker goes on).
  void post(Owner owner, std::function<void()> exchange, std::function<void()> apply);
  // What the owner's finished exchanges left to apply, oldest first.
  std::vector<std::function<void()>> takeResults(Owner owner);

 private:
  struct Job {
    Owner owner;
    std::function<void()> exchange;
    std::function<void()> apply;
  };

  ExchangeWorker() = default;
  void run();
  void startThread();  // with mutex_ held

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable settled_;
  std::deque<Job> queue_;
  std::map<Owner, std::vector<std::function<void()>>> results_;  // one entry per attached owner
  Owner lastOwner_ = 0;
  bool running_ = false;  // the thread is in its loop
  bool busy_ = false;     // an exchange is running
  bool stopping_ = false;
  std::thread thread_;

  friend class ExchangeWorkerProbe;
};
