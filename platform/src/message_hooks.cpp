/*
 * Decides which set of hooks connects the message queues to windows. Hooks() looks on each call
 * for a test's hooks, then the window area's, then a default object whose methods answer as if
 * there were no windows.
 */
#include "message_hooks.h"

#include <atomic>

namespace win {

namespace {
std::atomic<testing::MessageHooks*> g_hooks{nullptr};
// The window area's own hooks, which removing a test's gives back.
std::atomic<testing::MessageHooks*> g_layerHooks{nullptr};
}  // namespace

namespace testing {

DWORD MessageHooks::WindowThread(HWND) { return 0; }

std::vector<HWND> MessageHooks::FilterWindows(HWND hwnd) { return {hwnd}; }

void MessageHooks::Poll(DWORD) {}

std::optional<std::uint64_t> MessageHooks::NextEventTime(DWORD) { return std::nullopt; }

bool MessageHooks::TakeInput(DWORD, const MessageFilter&, bool, MSG&) { return false; }

bool MessageHooks::TakePaint(DWORD, const MessageFilter&, bool, MSG&) { return false; }

BOOL MessageHooks::Translate(const MSG&) { return FALSE; }

bool MessageHooks::DispatchToWindow(const MSG&, LRESULT&) { return false; }

POINT MessageHooks::CursorPos() { return POINT{0, 0}; }

// Passing null brings the layer's hooks back. The object is not owned here and must outlive its
// use. The release store pairs with the acquire load in Hooks(), so a thread that sees the pointer
// also sees the finished object.
void InstallMessageHooks(MessageHooks* hooks) { g_hooks.store(hooks, std::memory_order_release); }

}  // namespace testing

namespace detail {

void SetLayerMessageHooks(MessageHooks* hooks) { g_layerHooks.store(hooks, std::memory_order_release); }

MessageHooks& Hooks() {
  MessageHooks* hooks = g_hooks.load(std::memory_order_acquire);
  if (hooks) return *hooks;
  hooks = g_layerHooks.load(std::memory_order_acquire);
  if (hooks) return *hooks;
  static MessageHooks* defaults = new MessageHooks;  // never destroyed: used from thread exits
  return *defaults;
}

}  // namespace detail
}  // namespace win
