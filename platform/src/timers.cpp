#include "message_hooks.h"
#include "queue_registry.h"
#include "tick_clock.h"
#include "win/error.h"
#include "win/message.h"

namespace win {

using detail::CurrentQueue;
using detail::Hooks;
using detail::QueueRegistry;
using detail::ThreadQueue;
using detail::TickClock;

namespace {

UINT_PTR SetThreadTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  ThreadQueue* queue = CurrentQueue();
  if (queue == nullptr) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return 0;
  }
  const std::uint64_t now = TickClock::Instance().Now();
  if (id != 0 && queue->HasTimer(nullptr, id)) {
    queue->SetTimer(nullptr, id, elapseMs, proc, now);
    return id;
  }
  QueueRegistry& registry = QueueRegistry::Instance();
  UINT_PTR newId = registry.NewTimerId();
  registry.IndexTimer(newId, queue->ThreadId());
  queue->SetTimer(nullptr, newId, elapseMs, proc, now);
  return newId;
}

std::shared_ptr<ThreadQueue> WindowQueue(HWND hwnd) {
  DWORD owner = Hooks().WindowThread(hwnd);
  // A thread that made a window has a queue, even before it first pumps.
  if (owner && owner == GetCurrentThreadId()) CurrentQueue();
  auto queue = owner ? QueueRegistry::Instance().Find(owner) : nullptr;
  if (!queue) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return queue;
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd == nullptr) return SetThreadTimer(id, elapseMs, proc);
  // A window timer lives in the queue of the window's thread and posts WM_TIMER there.
  auto queue = WindowQueue(hwnd);
  if (!queue) return 0;
  queue->SetTimer(hwnd, id, elapseMs, proc, TickClock::Instance().Now());
  return 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  if (hwnd != nullptr) {
    auto queue = WindowQueue(hwnd);
    if (!queue) return FALSE;
    if (queue->KillTimer(hwnd, id)) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Any thread may kill a thread timer: a host may destroy an instance elsewhere.
  QueueRegistry& registry = QueueRegistry::Instance();
  DWORD owner = registry.TimerOwner(id);
  auto queue = owner ? registry.Find(owner) : nullptr;
  if (!queue || !queue->KillTimer(nullptr, id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  registry.UnindexTimer(id);
  return TRUE;
}

}  // namespace win

namespace win::testing {

void DropWindowTimers(HWND hwnd) {
  DWORD owner = detail::Hooks().WindowThread(hwnd);
  if (auto queue = owner ? detail::QueueRegistry::Instance().Find(owner) : nullptr) queue->KillWindowTimers(hwnd);
}

}  // namespace win::testing
