#pragma once
// Runs every instance's one-second idle tick. In a host that pumps our message queue
// the tick comes from a thread timer on the thread that created the instance; in a
// host that never pumps, a fallback thread runs the tick of every instance whose last
// tick is overdue. One scheduler per plug-in module: the fallback thread runs while
// the module has instances, so the module can be unloaded after the last one.
//
// Lock order: an instance's state lock before the scheduler's mutex. The editor's
// idle and its pop-up menus hold the state lock and pump the queue, which may run
// timerProc; so the scheduler never holds its mutex while it runs a tick (or calls
// into an instance at all): a running tick is noted under the mutex, and detach waits
// for the note to go. A tick that throws on the fallback thread is logged, and the
// thread goes on.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "win/types.h"

class Quorvin;

class IdleScheduler {
 public:
  enum class TimerStart { Started, Failed, AlreadyMapped };
  // A tick older than this is run by the fallback thread.
  static constexpr std::chrono::milliseconds kOverdue{1500};

  static IdleScheduler& Get();
  ~IdleScheduler();

  // Adds the instance and starts its timer on the calling thread (id in *timerId, 0
  // when none was kept).
  TimerStart attach(Quorvin* plugin, win::UINT_PTR* timerId);
  // Removes the instance; waits for a tick of it that runs on another thread. Stops
  // the fallback thread with the last instance. Call it without the instance's state lock.
  void detach(Quorvin* plugin);
  // Kills the timer and forgets it; false when the kill failed.
  bool killTimer(win::UINT_PTR timerId);

 private:
  IdleScheduler() = default;
  static void timerProc(win::HWND hwnd, win::UINT message, win::UINT_PTR id, win::DWORD tick);
  void fallbackLoop(std::uint64_t generation);
  void stopFallback(std::unique_lock<std::mutex>& lock);
  // With the mutex held: runs plugin's tick without it, noted as running meanwhile.
  void runTick(std::unique_lock<std::mutex>& lock, Quorvin* plugin);

  struct RunningTick {
    Quorvin* plugin;
    std::thread::id thread;
  };

  std::mutex mutex_;  // the timer map, the instances and the running ticks; never held in a tick
  std::map<win::UINT_PTR, Quorvin*> timers_;
  std::vector<Quorvin*> instances_;
  std::vector<RunningTick> running_;
  std::condition_variable tickEnded_;
  std::thread fallback_;
  std::condition_variable wake_;
  std::uint64_t generation_ = 0;

  friend class IdleSchedulerProbe;
};
