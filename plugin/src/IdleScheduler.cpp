/*
 * Runs the idle ticks of the attached instances from one-second timers, and from a fallback thread
 * when a tick is overdue. The instance list, timer map and notes of running ticks share one mutex,
 * which is released while a tick runs. detach therefore removes the instance first and then waits
 * for its ticks on other threads, so that its owner can take it apart afterwards.
 */
#include "IdleScheduler.h"

#include <algorithm>
#include <exception>

#include "DebugMessage.h"
#include "Quorvin.h"
#include "testing/IdleSchedulerProbe.h"
#include "win/message.h"

namespace {

constexpr win::UINT kIdleIntervalMs = 1000;
// How often the fallback thread looks for overdue ticks.
constexpr std::chrono::milliseconds kFallbackWake{250};

// A tick that pumps messages (an editor's modal loop) must not run the tick again.
thread_local bool t_inTimerTick = false;

}  // namespace

IdleScheduler& IdleScheduler::Get() {
  static IdleScheduler scheduler;
  return scheduler;
}

IdleScheduler::~IdleScheduler() {
  std::unique_lock lock(mutex_);
  stopFallback(lock);
}

IdleScheduler::TimerStart IdleScheduler::attach(Quorvin* plugin, win::UINT_PTR* timerId) {
  *timerId = 0;
  // Without a window the timer belongs to the calling thread and fires only while that thread
  // dispatches messages.
  const win::UINT_PTR id = win::SetTimer(nullptr, 0, kIdleIntervalMs, &IdleScheduler::timerProc);
  std::lock_guard lock(mutex_);
  // Listed before the timer is checked, so an instance whose timer failed still gets its ticks
  // from the fallback thread.
  instances_.push_back(plugin);
  if (!fallback_.joinable()) fallback_ = std::thread(&IdleScheduler::fallbackLoop, this, generation_);
  if (id == 0) return TimerStart::Failed;
  if (timers_.contains(id)) return TimerStart::AlreadyMapped;
  timers_.emplace(id, plugin);
  *timerId = id;
  return TimerStart::Started;
}

void IdleScheduler::detach(Quorvin* plugin) {
  std::unique_lock lock(mutex_);
  std::erase(instances_, plugin);
  for (auto it = timers_.begin(); it != timers_.end();) {
    it = it->second == plugin ? timers_.erase(it) : std::next(it);
  }
  // A tick of it on this thread is the caller's own stack: waiting for it would never end.
  const std::thread::id self = std::this_thread::get_id();
  // The wait releases the mutex, which the running tick needs to remove its note.
  tickEnded_.wait(lock, [&] {
    return std::none_of(running_.begin(), running_.end(),
                        [&](const RunningTick& tick) { return tick.plugin == plugin && tick.thread != self; });
  });
  // Looked at only after the wait, as another instance may have attached meanwhile.
  if (instances_.empty()) stopFallback(lock);
}

bool IdleScheduler::killTimer(win::UINT_PTR timerId) {
  const bool killed = win::KillTimer(nullptr, timerId) != 0;
  std::lock_guard lock(mutex_);
  // Forgotten even when the kill failed: a late timer message then finds no entry and does
  // nothing.
  timers_.erase(timerId);
  return killed;
}

void IdleScheduler::timerProc(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
  if (t_inTimerTick) return;
  IdleScheduler& self = Get();
  std::unique_lock lock(self.mutex_);
  const auto found = self.timers_.find(id);
  if (found == self.timers_.end()) return;
  t_inTimerTick = true;
  // The pointer is passed by value, since the map entry may be erased once the lock is released.
  self.runTick(lock, found->second);
  t_inTimerTick = false;
}

// Called with the lock held and returns with it held, also by exception; in between, the note in
// running_ is what detach waits on.
void IdleScheduler::runTick(std::unique_lock<std::mutex>& lock, Quorvin* plugin) {
  const std::thread::id self = std::this_thread::get_id();
  running_.push_back({plugin, self});
  // Ends the note also when the tick throws.
  struct Ending {
    IdleScheduler& scheduler;
    std::unique_lock<std::mutex>& lock;
    Quorvin* plugin;
    std::thread::id thread;
    ~Ending() {
      lock.lock();
      auto& running = scheduler.running_;
      const auto note = std::find_if(running.begin(), running.end(), [this](const RunningTick& tick) {
        return tick.plugin == plugin && tick.thread == thread;
      });
      if (note != running.end()) running.erase(note);
      scheduler.tickEnded_.notify_all();
    }
  } ending{*this, lock, plugin, self};
  lock.unlock();
  plugin->runIdleTick();
}

void IdleScheduler::fallbackLoop(std::uint64_t generation) {
  std::unique_lock lock(mutex_);
  // A later generation means this thread was told to stop.
  const auto stopped = [this, generation] { return generation_ != generation; };
  while (!stopped()) {
    // True only when told to stop; a time-out goes on to look for overdue ticks.
    if (wake_.wait_for(lock, kFallbackWake, stopped)) break;
    const auto now = std::chrono::steady_clock::now();
    // Collected first because runTick releases the lock, and instances_ may change under a loop
    // over it.
    std::vector<Quorvin*> overdue;
    for (Quorvin* plugin : instances_) {
      if (now - plugin->lastIdleTick() > kOverdue) overdue.push_back(plugin);
    }
    for (Quorvin* plugin : overdue) {
      // Detached while an earlier tick ran: its owner may be taking it apart.
      if (stopped() || std::find(instances_.begin(), instances_.end(), plugin) == instances_.end()) continue;
      // An exception that left this thread would end the host's process.
      try {
        runTick(lock, plugin);
      } catch (const std::exception& failure) {
        PrettyDebugMessage(__FILE_NAME__, "IdleScheduler::fallbackLoop", __LINE__, "an idle tick failed: %s\n",
                           failure.what());
      } catch (...) {
        PrettyDebugMessage(__FILE_NAME__, "IdleScheduler::fallbackLoop", __LINE__, "an idle tick failed\n");
      }
    }
  }
}

void IdleScheduler::stopFallback(std::unique_lock<std::mutex>& lock) {
  if (!fallback_.joinable()) return;
  // Raised under the lock, so the old thread can't miss it. Going from 4 to 5 stops the thread
  // started with 4, while one that attach starts during the join gets 5 and runs on.
  ++generation_;
  std::thread thread = std::move(fallback_);
  // The thread must take the mutex to leave its wait, so joining with it held would never end.
  lock.unlock();
  wake_.notify_all();
  thread.join();
  lock.lock();
}

bool IdleSchedulerProbe::TickRunningElsewhere(const Quorvin* plugin) {
  IdleScheduler& scheduler = IdleScheduler::Get();
  const std::thread::id self = std::this_thread::get_id();
  std::lock_guard lock(scheduler.mutex_);
  return std::any_of(scheduler.running_.begin(), scheduler.running_.end(), [&](const IdleScheduler::RunningTick& tick) {
    return tick.plugin == plugin && tick.thread != self;
  });
}
