#pragma once
// Runs every instance's one-second idle tick. In a host that pumps our message queue
// the tick comes from a thread timer on the thread that created the instance; in a
// host that never pumps, a fallback thread runs the tick of every instance whose last
// tick is overdue. One scheduler per plug-in module: the fallback thread runs while
// the module has instances, so the module can be unloaded after the last one.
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
  // Removes the instance; waits for a tick of it that is running. Stops the fallback
  // thread with the last instance.
  void detach(Quorvin* plugin);
  // Kills the timer and forgets it; false when the kill failed.
  bool killTimer(win::UINT_PTR timerId);

 private:
  IdleScheduler() = default;
  static void timerProc(win::HWND hwnd, win::UINT message, win::UINT_PTR id, win::DWORD tick);
  void fallbackLoop(std::uint64_t generation);
  void stopFallback(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;  // the timer map and the instances; held while a tick runs
  std::map<win::UINT_PTR, Quorvin*> timers_;
  std::vector<Quorvin*> instances_;
  std::thread fallback_;
  std::condition_variable wake_;
  std::uint64_t generation_ = 0;
};
