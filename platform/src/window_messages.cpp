// Sending messages to windows, the default window procedure, and the seams through
// which the message queues reach windows.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>

#include "input_state.h"
#include "message_hooks.h"
#include "window_driver.h"
#include "window_table.h"
#include "win/clock.h"
#include "win/cursor.h"
#include "win/error.h"
#include "win/input.h"
#include "win/testing/clock.h"

namespace win::detail {

namespace {

// One call in flight between two threads. Sender and target both hold it by shared pointer, so a
// sender that gives up early leaves the target a valid place to write its result.
struct SentItem {
  MSG msg;
  LRESULT result = 0;
  bool done = false;
};

// Guards g_sent and also the result and done fields of the items in it. One condition variable
// serves all waiting senders, so each wake-up makes a sender check its own item.
std::mutex g_sentMutex;
std::condition_variable g_sentDone;
std::map<DWORD, std::deque<std::shared_ptr<SentItem>>> g_sent;

// Runs the calls other threads have queued for this thread, oldest first, until its queue is
// empty. Each item leaves the queue before it runs, so a nested poll from inside the window
// procedure cannot run it twice. The lock is not held during the call, because the procedure may
// itself call SendMessage, which takes the same lock.
void DeliverSent(DWORD thread) {
  for (;;) {
    std::shared_ptr<SentItem> item;
    {
      std::lock_guard lock(g_sentMutex);
      auto it = g_sent.find(thread);
      if (it == g_sent.end() || it->second.empty()) return;
      item = it->second.front();
      it->second.pop_front();
    }
    // If the window died while the call was queued, the result stays 0, but the item is still
    // marked done so that the sender does not wait for its time limit.
    LRESULT r = 0;
    if (auto w = WindowTable::Instance().Find(item->msg.hwnd, true))
      r = CallProc(w, item->msg.message, item->msg.wParam, item->msg.lParam);
    std::lock_guard lock(g_sentMutex);
    item->result = r;
    item->done = true;
    g_sentDone.notify_all();
  }
}

// Lists a window before its descendants, depth first; child handles that no longer resolve are
// skipped.
void CollectFilterWindows(const std::shared_ptr<Window>& w, std::vector<HWND>& out) {
  out.push_back(w->handle);
  for (HWND c : w->children)
    if (auto child = WindowTable::Instance().Find(c, true)) CollectFilterWindows(child, out);
}

// Depth-first search in which a parent comes before its children and lower siblings before higher
// ones. A hidden window rules out its whole subtree, while a window of another thread is passed
// over but its children are still searched.
std::shared_ptr<Window> FindPaintable(const std::shared_ptr<Window>& w, DWORD thread, const MessageFilter& filter) {
  if (!w->visible) return nullptr;
  if (w->thread == thread && !w->update.empty() && filter.TakesWindow(w->handle)) return w;
  for (HWND c : w->children) {
    auto child = WindowTable::Instance().Find(c, true);
    if (!child) continue;
    if (auto found = FindPaintable(child, thread, filter)) return found;
  }
  return nullptr;
}

class WindowHooks final : public MessageHooks {
 public:
  DWORD WindowThread(HWND hwnd) override {
    auto w = WindowTable::Instance().Find(hwnd, true);
    return w ? w->thread : 0;
  }
  std::vector<HWND> FilterWindows(HWND hwnd) override {
    std::vector<HWND> out;
    auto& table = WindowTable::Instance();
    // Keeps windows from being added or removed during the walk. The mutex is recursive, so the
    // Find calls below can take it again.
    std::lock_guard lock(table.Mutex());
    if (auto w = table.Find(hwnd, true)) CollectFilterWindows(w, out);
    return out;
  }
  // Calls from other threads run before the driver is polled, since their senders are blocked
  // until they finish.
  void Poll(DWORD thread) override {
    DeliverSent(thread);
    Driver().Poll(thread);
  }
  std::optional<std::uint64_t> NextEventTime(DWORD thread) override { return Driver().NextEventTime(thread); }
  bool TakeInput(DWORD thread, const MessageFilter& filter, bool remove, MSG& out) override {
    return InputState::Instance().TakeInput(thread, filter, remove, out);
  }
  // Builds the paint message from window state instead of a queue, so there is nothing to remove.
  // The same window is reported again until BeginPaint or ValidateRect empties its update region.
  bool TakePaint(DWORD thread, const MessageFilter& filter, bool, MSG& out) override {
    if (!filter.TakesMessage(WM_PAINT)) return false;
    auto& table = WindowTable::Instance();
    std::lock_guard lock(table.Mutex());
    for (auto& top : table.TopLevels()) {
      if (auto w = FindPaintable(top, thread, filter)) {
        out = MSG{w->handle, WM_PAINT, 0, 0, static_cast<DWORD>(GetTickCount()), InputState::Instance().Pointer()};
        return true;
      }
    }
    return false;
  }
  BOOL Translate(const MSG& msg) override { return InputState::Instance().Translate(msg); }
  // Returning false means that the window does not exist, which keeps this case apart from a
  // procedure that returned 0.
  bool DispatchToWindow(const MSG& msg, LRESULT& result) override {
    auto w = WindowTable::Instance().Find(msg.hwnd);
    if (!w) return false;
    result = CallProc(w, msg.message, msg.wParam, msg.lParam);
    return true;
  }
  POINT CursorPos() override { return InputState::Instance().Pointer(); }
};

// Lives as long as the process; kept reachable even while tests install other hooks.
WindowHooks* const g_windowHooks = [] {
  auto* hooks = new WindowHooks;
  // Made at load, so that no other thread (an audio thread posting) allocates them later.
  InputState::Instance();
  WindowTable::Instance();
  SetLayerMessageHooks(hooks);
  return hooks;
}();

}  // namespace

LRESULT CallProc(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = w->proc;
  if (!proc) return 0;
  // `w` stays alive for the call even when the procedure destroys its window.
  return proc(w->handle, message, wParam, lParam);
}

}  // namespace win::detail

namespace win {

using detail::Window;
using detail::WindowTable;

// Calls the procedure directly for a window of the current thread or of no thread, such as the
// desktop. Otherwise it queues the call and blocks; on a timeout it returns 0 with ERROR_TIMEOUT,
// as 0 alone can be a normal result.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return 0;
  if (w->thread == GetCurrentThreadId() || w->thread == 0) return detail::CallProc(w, message, wParam, lParam);
  // Another thread's window: its thread runs the call at its next retrieval.
  auto item = std::make_shared<detail::SentItem>();
  item->msg = MSG{hwnd, message, wParam, lParam, GetTickCount(), {0, 0}};
  {
    std::lock_guard lock(detail::g_sentMutex);
    detail::g_sent[w->thread].push_back(item);
  }
  // The item must be queued before the wake, or the target could look, find nothing and go back to
  // waiting.
  detail::WakeThread(w->thread);
  std::unique_lock lock(detail::g_sentMutex);
  // The predicate is tested before the first wait, so a call that finished before this point is
  // noticed at once.
  if (!detail::g_sentDone.wait_for(lock, std::chrono::milliseconds(headless::WatchdogLimit()),
                                   [&] { return item->done; })) {
    // Withdraws a call that has not started. If the target has already popped it, nothing is
    // erased here and the call still runs, with its result unread.
    auto& q = detail::g_sent[w->thread];
    std::erase(q, item);
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  return item->result;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& table = WindowTable::Instance();
  auto w = table.Find(hwnd, true);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_SETTEXT:
      w->title = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (w->TopLevel()) detail::Driver().TopLevelChanged(*w);
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam is the buffer size including the terminator: for the title "Hello" and a wParam of
      // 4, three characters are copied, out[3] becomes 0 and 3 is returned.
      std::size_t n = std::min<std::size_t>(w->title.size(), wParam - 1);
      std::memcpy(out, w->title.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->title.size());
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Even with nothing to draw, BeginPaint has to run, because it empties the update region;
      // otherwise TakePaint would keep producing WM_PAINT for this window.
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = detail::ClassBrush(*w);
      // Returning 0 tells BeginPaint that the background was not erased, so fErase stays TRUE for
      // the painter.
      if (!brush) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_MOUSEWHEEL:
      // Unhandled wheel turns go up to the parent.
      if (!w->TopLevel() && w->parent) return SendMessage(w->parent, message, wParam, lParam);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_SETCURSOR:
      if (w->cls->cursor) SetCursor(w->cls->cursor);
      return TRUE;
    default:
      return 0;
  }
}

}  // namespace win
