#pragma once
// Seams through which the window area joins the message queues: window lookup, driver
// events, generated input and paint messages, and dispatch to window procedures.
// The defaults describe a process without windows; a test may install stand-in windows
// to drive the queues alone.
#include <cstdint>
#include <optional>
#include <vector>

#include "win/api.h"
#include "win/message.h"
#include "win/testing/message_filter.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

class MessageHooks {
 public:
  virtual ~MessageHooks() = default;

  // Thread owning hwnd, 0 when hwnd is not a live window.
  virtual DWORD WindowThread(HWND hwnd);
  // Windows a filter for hwnd takes: hwnd itself and its descendants.
  virtual std::vector<HWND> FilterWindows(HWND hwnd);
  // Called at the start of every retrieval on threadId, with no queue lock held:
  // deliver messages sent from other threads, convert due driver events.
  virtual void Poll(DWORD threadId);
  // Tick of the next scripted driver event for threadId, if any (virtual clock).
  virtual std::optional<std::uint64_t> NextEventTime(DWORD threadId);
  // Input and paint messages, generated at retrieval in their place of the order.
  virtual bool TakeInput(DWORD threadId, const MessageFilter& filter, bool remove, MSG& out);
  virtual bool TakePaint(DWORD threadId, const MessageFilter& filter, bool remove, MSG& out);
  virtual BOOL Translate(const MSG& msg);
  // Calls the window procedure for msg.hwnd; false when it is not a window.
  virtual bool DispatchToWindow(const MSG& msg, LRESULT& result);
  virtual POINT CursorPos();
};

// nullptr gives the layer its own hooks back (its windows'). Install before any other
// thread uses the queues.
void InstallMessageHooks(MessageHooks* hooks);

// The window is being destroyed: its timers stop.
void DropWindowTimers(HWND hwnd);

}  // namespace testing
}  // namespace win
