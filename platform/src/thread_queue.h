#pragma once
// One thread's queue: posted messages, the quit flag and the thread's timers.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "message_filter.h"
#include "win/message.h"

namespace win::detail {

class ThreadQueue {
 public:
  static constexpr std::size_t kPostLimit = 10000;
  enum class PostResult { Posted, Full, Closed };

  explicit ThreadQueue(DWORD threadId) : threadId_(threadId) {}
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  DWORD ThreadId() const { return threadId_; }

  PostResult Post(const MSG& msg);
  void PostQuit(int exitCode);
  bool TakePosted(const MessageFilter& filter, bool remove, MSG& out);
  bool TakeQuit(bool remove, std::uint64_t now, MSG& out);
  // Generates WM_TIMER for the earliest due timer the filter takes. Removing it
  // schedules the timer's next due tick, so at most one is ever pending.
  bool TakeTimer(const MessageFilter& filter, bool remove, std::uint64_t now, MSG& out);

  // Adds the timer, or resets it when (hwnd, id) is live.
  void SetTimer(HWND hwnd, UINT_PTR id, UINT intervalMs, TIMERPROC proc, std::uint64_t now);
  bool HasTimer(HWND hwnd, UINT_PTR id) const;
  bool KillTimer(HWND hwnd, UINT_PTR id);
  void KillWindowTimers(HWND hwnd);
  // The procedure of a live timer (may be null); nullopt when it is not live.
  std::optional<TIMERPROC> LiveTimerProc(HWND hwnd, UINT_PTR id) const;
  std::optional<std::uint64_t> NextTimerDue(const MessageFilter& filter) const;
  std::vector<UINT_PTR> ThreadTimerIds() const;

  // Changes (posts, timer changes, wakes) bump the generation; a waiter passes the
  // generation it saw before looking, so no change is missed.
  std::uint64_t Generation() const;
  void WaitForChange(std::uint64_t seen, std::chrono::milliseconds maxWait);
  void Wake();
  // The thread has ended: further posts fail, timers are gone.
  void Close();

 private:
  struct Timer {
    UINT intervalMs;
    TIMERPROC proc;
    std::uint64_t due;
  };
  using TimerKey = std::pair<HWND, UINT_PTR>;

  void ChangedLocked();

  const DWORD threadId_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<MSG> posted_;
  bool quit_ = false;
  int quitCode_ = 0;
  std::map<TimerKey, Timer> timers_;
  std::uint64_t generation_ = 0;
  bool closed_ = false;
};

}  // namespace win::detail
