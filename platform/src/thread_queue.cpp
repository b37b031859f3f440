/*
 * Holds a thread's posted messages, quit request and timers behind one mutex. Changes that may
 * concern a waiting thread go through ChangedLocked, which raises a generation number and wakes
 * the waiters. A caller reads Generation, tries the Take methods and, finding nothing, passes that
 * number to WaitForChange, so a change made in between ends the wait at once. The Take methods
 * copy a message out and consume it only when remove is set.
 */
#include "thread_queue.h"

#include <algorithm>

namespace win::detail {

namespace {
UINT ClampInterval(UINT ms) { return std::clamp(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM); }
}  // namespace

// Call with mutex_ held: the number must change together with the state it stands for.
void ThreadQueue::ChangedLocked() {
  ++generation_;
  changed_.notify_all();
}

ThreadQueue::PostResult ThreadQueue::Post(const MSG& msg) {
  std::lock_guard lock(mutex_);
  if (closed_) return PostResult::Closed;
  if (posted_.size() >= kPostLimit) return PostResult::Full;
  posted_.push_back(msg);
  ChangedLocked();
  return PostResult::Posted;
}

void ThreadQueue::PostQuit(int exitCode) {
  std::lock_guard lock(mutex_);
  quit_ = true;
  quitCode_ = exitCode;
  ChangedLocked();
}

bool ThreadQueue::TakePosted(const MessageFilter& filter, bool remove, MSG& out) {
  std::lock_guard lock(mutex_);
  // The oldest message that the filter takes wins; those it passes over keep their place.
  auto it = std::find_if(posted_.begin(), posted_.end(), [&](const MSG& m) { return filter.Takes(m); });
  if (it == posted_.end()) return false;
  out = *it;
  if (remove) posted_.erase(it);
  return true;
}

bool ThreadQueue::TakeQuit(bool remove, std::uint64_t now, MSG& out) {
  std::lock_guard lock(mutex_);
  if (!quit_) return false;
  // Quit is a flag beside the queue, so repeated PostQuit calls before it is taken yield one
  // message with the last code. The cast through LPARAM keeps the sign of a negative code.
  out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<LPARAM>(quitCode_)), 0, static_cast<DWORD>(now), {0, 0}};
  if (remove) quit_ = false;
  return true;
}

bool ThreadQueue::TakeTimer(const MessageFilter& filter, bool remove, std::uint64_t now, MSG& out) {
  if (!filter.TakesMessage(WM_TIMER)) return false;
  std::lock_guard lock(mutex_);
  auto chosen = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.due > now || !filter.TakesWindow(it->first.first)) continue;
    // Of the timers that are due, the one waiting longest goes first.
    if (chosen == timers_.end() || it->second.due < chosen->second.due) chosen = it;
  }
  if (chosen == timers_.end()) return false;
  const auto& [key, timer] = *chosen;
  out = MSG{key.first, WM_TIMER, key.second, reinterpret_cast<LPARAM>(timer.proc), static_cast<DWORD>(now), {0, 0}};
  if (remove) {
    // Keep the phase when on time; a late pump skips the missed periods.
    Timer& t = chosen->second;
    // With a period of 100 and due at 1000, a timer taken at 1030 is next due at 1100. Taken at
    // 1250, it would be due in the past, so it moves to 1350.
    t.due += t.intervalMs;
    if (t.due <= now) t.due = now + t.intervalMs;
  }
  return true;
}

void ThreadQueue::SetTimer(HWND hwnd, UINT_PTR id, UINT intervalMs, TIMERPROC proc, std::uint64_t now) {
  std::lock_guard lock(mutex_);
  UINT interval = ClampInterval(intervalMs);
  // An existing timer with the same window and id is replaced and starts a full period anew.
  timers_[{hwnd, id}] = Timer{interval, proc, now + interval};
  ChangedLocked();
}

bool ThreadQueue::HasTimer(HWND hwnd, UINT_PTR id) const {
  std::lock_guard lock(mutex_);
  return timers_.count({hwnd, id}) != 0;
}

bool ThreadQueue::KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  if (timers_.erase({hwnd, id}) == 0) return false;
  ChangedLocked();
  return true;
}

void ThreadQueue::KillWindowTimers(HWND hwnd) {
  std::lock_guard lock(mutex_);
  std::erase_if(timers_, [&](const auto& entry) { return entry.first.first == hwnd; });
  ChangedLocked();
}

// No value means the timer is gone, while a null procedure means it lives without a callback.
std::optional<TIMERPROC> ThreadQueue::LiveTimerProc(HWND hwnd, UINT_PTR id) const {
  std::lock_guard lock(mutex_);
  auto it = timers_.find({hwnd, id});
  if (it == timers_.end()) return std::nullopt;
  return it->second.proc;
}

std::optional<std::uint64_t> ThreadQueue::NextTimerDue(const MessageFilter& filter) const {
  if (!filter.TakesMessage(WM_TIMER)) return std::nullopt;
  std::lock_guard lock(mutex_);
  std::optional<std::uint64_t> next;
  for (const auto& [key, timer] : timers_) {
    if (!filter.TakesWindow(key.first)) continue;
    // The result may lie in the past when a timer is overdue.
    if (!next || timer.due < *next) next = timer.due;
  }
  return next;
}

std::vector<UINT_PTR> ThreadQueue::ThreadTimerIds() const {
  std::lock_guard lock(mutex_);
  std::vector<UINT_PTR> ids;
  for (const auto& entry : timers_) {
    if (entry.first.first == nullptr) ids.push_back(entry.first.second);
  }
  return ids;
}

std::uint64_t ThreadQueue::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void ThreadQueue::WaitForChange(std::uint64_t seen, std::chrono::milliseconds maxWait) {
  std::unique_lock lock(mutex_);
  // Comparing generations ignores spurious wakeups and catches a change made before the wait
  // began.
  changed_.wait_for(lock, maxWait, [&] { return generation_ != seen; });
}

void ThreadQueue::Wake() {
  std::lock_guard lock(mutex_);
  ChangedLocked();
}

void ThreadQueue::Close() {
  std::lock_guard lock(mutex_);
  // Set under the lock that Post takes, so no message can slip in after the clearing.
  closed_ = true;
  posted_.clear();
  timers_.clear();
  ChangedLocked();
}

}  // namespace win::detail
