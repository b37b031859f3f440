#pragma once
// The pointer and key state of the model, and the input messages made from raw events:
// both drivers feed raw events here, and retrieval takes the messages in their place of
// the order (after posted messages).
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "message_filter.h"
#include "win/testing/headless.h"

namespace win::detail {

class InputState {
 public:
  static InputState& Instance();

  // Applies one raw event: the state changes and the messages it makes are queued for
  // the thread owning their window.
  void Apply(const headless::InputEvent& event);
  bool TakeInput(DWORD thread, const MessageFilter& filter, bool remove, MSG& out);
  BOOL Translate(const MSG& msg);

  bool KeyDown(int vk);
  POINT Pointer();
  void SetPointer(POINT p);
  // Queue-synchronous state of the calling thread.
  short KeyStateOfThread(int vk);
  // Every button and key up (lost display, watchdog, reset).
  void ReleaseAll();
  void Reset();
  bool AnyButtonDown();

  bool swapButtons = false;
  UINT doubleClickMs = 500;

 private:
  InputState() = default;
  struct Queued {
    MSG msg;
    std::string text;
  };
  void Queue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const std::string& text = "");
  void Button(headless::Button button, bool down);
  WPARAM MouseKeys();

  std::recursive_mutex mutex_;
  std::array<bool, 256> keys_{};
  POINT pointer_{0, 0};
  std::map<DWORD, std::deque<Queued>> queues_;
  // Double-click detection.
  HWND lastClickWindow_ = nullptr;
  UINT lastClickMessage_ = 0;
  std::uint64_t lastClickTime_ = 0;
  POINT lastClickPoint_{0, 0};
  bool lastWasDouble_ = false;
};

}  // namespace win::detail
