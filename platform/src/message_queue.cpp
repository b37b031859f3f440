/*
 * Implements posting, retrieving and dispatching of messages on top of one queue per thread.
 * Posting looks up the receiving thread's queue, while retrieval works only on the calling
 * thread's. Window-specific work goes through Hooks(), and most failures are reported through
 * SetLastError.
 */
#include "win/message.h"

#include "message_hooks.h"
#include "queue_registry.h"
#include "retrieval.h"
#include "tick_clock.h"
#include "win/error.h"

namespace win {

using detail::CurrentQueue;
using detail::Hooks;
using detail::MessageFilter;
using detail::QueueRegistry;
using detail::ThreadQueue;
using detail::TickClock;

namespace {

// The caller names the error for a missing queue. A queue that closes between lookup and Post
// gives that same error, while a full one reports ERROR_NOT_ENOUGH_QUOTA.
BOOL PostTo(const std::shared_ptr<ThreadQueue>& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
            DWORD missingError) {
  if (!queue) {
    SetLastError(missingError);
    return FALSE;
  }
  MSG msg{hwnd, message, wParam, lParam, static_cast<DWORD>(TickClock::Instance().Now()), Hooks().CursorPos()};
  switch (queue->Post(msg)) {
    case ThreadQueue::PostResult::Posted:
      return TRUE;
    case ThreadQueue::PostResult::Full:
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return FALSE;
    case ThreadQueue::PostResult::Closed:
      break;
  }
  SetLastError(missingError);
  return FALSE;
}

}  // namespace

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostTo(QueueRegistry::Instance().Find(threadId), nullptr, message, wParam, lParam, ERROR_INVALID_THREAD_ID);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == nullptr) {
    // Without a window the message goes to the calling thread itself, which needs a queue for
    // that.
    if (!CurrentQueue()) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
  }
  DWORD owner = Hooks().WindowThread(hwnd);
  // An owner of 0 means no thread is known for the window; the null queue then makes PostTo report
  // an invalid window handle.
  std::shared_ptr<ThreadQueue> queue = owner ? QueueRegistry::Instance().Find(owner) : nullptr;
  return PostTo(queue, hwnd, message, wParam, lParam, ERROR_INVALID_WINDOW_HANDLE);
}

void PostQuitMessage(int exitCode) {
  if (ThreadQueue* queue = CurrentQueue()) queue->PostQuit(exitCode);
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT removeFlags) {
  ThreadQueue* queue = CurrentQueue();
  MessageFilter filter;
  if (msg == nullptr || queue == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!detail::BuildFilter(hwnd, min, max, filter)) return FALSE;
  TickClock::Instance().Advance(1);  // virtual clock only: polling loops must see time pass
  return detail::Retrieve(*queue, filter, (removeFlags & PM_REMOVE) != 0, *msg) ? TRUE : FALSE;
}

// Has three results: 1 for a message, 0 for WM_QUIT and -1 for an error. A loop that tests only
// for non-zero keeps running on errors.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
  ThreadQueue* queue = CurrentQueue();
  MessageFilter filter;
  if (msg == nullptr || queue == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!detail::BuildFilter(hwnd, min, max, filter)) return -1;
  if (!detail::WaitAndRetrieve(*queue, filter, true, *msg)) return -1;
  return msg->message == WM_QUIT ? 0 : 1;
}

BOOL WaitMessage() {
  ThreadQueue* queue = CurrentQueue();
  if (queue == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MSG ignored;
  // Waits without removing, so the message that ends the wait is still there for the next
  // PeekMessage or GetMessage.
  return detail::WaitAndRetrieve(*queue, MessageFilter{}, false, ignored) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) { return msg ? Hooks().Translate(*msg) : FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Call the procedure the live timer holds, never the pointer the message carries:
    // a timer killed since its WM_TIMER was generated does not fire.
    ThreadQueue* queue = CurrentQueue();
    auto proc = queue ? queue->LiveTimerProc(msg->hwnd, msg->wParam) : std::nullopt;
    // The comparison also drops a message whose timer has since been given another procedure.
    if (proc && *proc && reinterpret_cast<LPARAM>(*proc) == msg->lParam) {
      (*proc)(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(TickClock::Instance().Now()));
    }
    return 0;
  }
  // Thread messages carry no window, so there is nobody to dispatch them to.
  if (msg->hwnd == nullptr) return 0;
  LRESULT result = 0;
  if (!Hooks().DispatchToWindow(*msg, result)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return result;
}

LONG GetMessageTime() { return detail::LastMessageTime(); }

}  // namespace win

namespace win::detail {

void WakeThread(DWORD threadId) {
  // The shared_ptr keeps the queue alive during the call; a thread without a queue is skipped.
  if (auto queue = QueueRegistry::Instance().Find(threadId)) queue->Wake();
}

}  // namespace win::detail
