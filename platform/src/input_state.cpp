/*
 * Turns raw pointer and key events into window messages and holds them, one queue per thread,
 * until that thread retrieves them. Apply updates the shared state and picks a target window,
 * Queue files the message under the window's thread, and TakeInput hands it out there. Removing a
 * message also refreshes the thread-local key snapshot and keeps the key's text, which Translate
 * then posts as characters. Where both locks are needed, the window table's is taken before
 * mutex_.
 */
#include "input_state.h"

#include <cstdlib>

#include "message_hooks.h"
#include "tick_clock.h"
#include "utf8.h"
#include "window_table.h"
#include "win/input.h"
#include "win/testing/headless.h"

namespace win::detail {

namespace {

// Keys as this thread last saw them. TakeInput copies keys_ here only when it removes a message,
// so events not yet retrieved do not show.
thread_local std::array<bool, 256> t_keys{};
thread_local HWND t_keyTextWindow = nullptr;
thread_local WPARAM t_keyTextVk = 0;
thread_local std::string t_keyText;

int ButtonVk(headless::Button b) {
  switch (b) {
    case headless::Button::Left:
      return VK_LBUTTON;
    case headless::Button::Middle:
      return VK_MBUTTON;
    case headless::Button::Right:
      return VK_RBUTTON;
  }
  return VK_LBUTTON;
}

// Text a key types when the script gave none.
std::string DefaultKeyText(int vk, bool shift) {
  // Letter key codes equal upper-case ASCII, so unshifted 'A' gives 65 - 65 + 97 = 'a'.
  if (vk >= 'A' && vk <= 'Z') return std::string(1, static_cast<char>(shift ? vk : vk - 'A' + 'a'));
  if (vk >= '0' && vk <= '9') return std::string(1, static_cast<char>(vk));
  switch (vk) {
    case VK_SPACE:
      return " ";
    case VK_RETURN:
      return "\r";
    case VK_BACK:
      return "\b";
    case VK_TAB:
      return "\t";
    case VK_ESCAPE:
      return "\x1b";
    case VK_OEM_PERIOD:
      return ".";
    default:
      // Empty text makes Translate return FALSE, so such a key produces no WM_CHAR.
      return "";
  }
}

}  // namespace

InputState& InputState::Instance() {
  static InputState* state = new InputState;
  return *state;
}

bool InputState::KeyDown(int vk) {
  std::lock_guard lock(mutex_);
  return vk >= 0 && vk < 256 && keys_[vk];
}

POINT InputState::Pointer() {
  std::lock_guard lock(mutex_);
  return pointer_;
}

void InputState::SetPointer(POINT p) {
  std::lock_guard lock(mutex_);
  pointer_ = p;
}

bool InputState::AnyButtonDown() {
  std::lock_guard lock(mutex_);
  return keys_[VK_LBUTTON] || keys_[VK_RBUTTON] || keys_[VK_MBUTTON];
}

short InputState::KeyStateOfThread(int vk) {
  if (vk < 0 || vk >= 256) return 0;
  // The high bit makes the short negative, so a test for < 0 or for & 0x8000 both work.
  return t_keys[vk] ? static_cast<short>(0x8000) : 0;
}

void InputState::ReleaseAll() {
  // Buttons go through Button so that windows get their up messages; the other keys are then
  // cleared silently.
  for (auto b : {headless::Button::Left, headless::Button::Middle, headless::Button::Right}) {
    if (KeyDown(ButtonVk(b))) Button(b, false);
  }
  // Locked only after the loop: Button takes the table's lock first, and holding mutex_ across it
  // would reverse that order.
  std::lock_guard lock(mutex_);
  keys_.fill(false);
}

void InputState::Reset() {
  std::lock_guard lock(mutex_);
  keys_.fill(false);
  queues_.clear();
  pointer_ = POINT{0, 0};
  swapButtons = false;
  doubleClickMs = 500;
  // With no last window, the next press cannot count as the second half of a double click.
  lastClickWindow_ = nullptr;
}

// Reads keys_ without locking, so the caller must hold mutex_. With swapButtons set, a held
// physical left button reports MK_RBUTTON.
WPARAM InputState::MouseKeys() {
  WPARAM k = 0;
  bool left = keys_[VK_LBUTTON], right = keys_[VK_RBUTTON];
  if (swapButtons) std::swap(left, right);
  if (left) k |= MK_LBUTTON;
  if (right) k |= MK_RBUTTON;
  if (keys_[VK_MBUTTON]) k |= MK_MBUTTON;
  if (keys_[VK_SHIFT]) k |= MK_SHIFT;
  if (keys_[VK_CONTROL]) k |= MK_CONTROL;
  return k;
}

// The caller holds mutex_. Time and pointer position are stamped here, not at retrieval, and a
// message whose window is not found is dropped.
void InputState::Queue(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const std::string& text) {
  auto w = WindowTable::Instance().Find(hwnd, true);
  if (!w) return;
  MSG msg{hwnd, message, wParam, lParam, static_cast<DWORD>(TickClock::Instance().Now()), pointer_};
  auto& q = queues_[w->thread];
  // Moves coalesce: only the latest position of a window's pending move counts.
  if (message == WM_MOUSEMOVE && !q.empty() && q.back().msg.message == WM_MOUSEMOVE && q.back().msg.hwnd == hwnd) {
    q.back().msg = msg;
  } else {
    q.push_back(Queued{msg, text});
  }
  WakeThread(w->thread);
}

void InputState::Button(headless::Button button, bool down) {
  // The table's lock before this state's, in the order painting takes them.
  std::lock_guard tableLock(WindowTable::Instance().Mutex());
  std::lock_guard lock(mutex_);
  // Set before the target lookup, so the state is right even if no window is hit, and before
  // MouseKeys, so a down message includes its own button and an up message does not.
  keys_[ButtonVk(button)] = down;
  // Messages carry the logical button; the async state stays physical.
  headless::Button logical = button;
  if (swapButtons && button != headless::Button::Middle)
    logical = button == headless::Button::Left ? headless::Button::Right : headless::Button::Left;
  UINT base = logical == headless::Button::Left    ? WM_LBUTTONDOWN
              : logical == headless::Button::Right ? WM_RBUTTONDOWN
                                                   : WM_MBUTTONDOWN;
  auto& table = WindowTable::Instance();
  std::shared_ptr<Window> target;
  if (table.capture) target = table.Find(table.capture, true);
  if (!target) target = WindowAt(pointer_);
  if (!target) return;
  POINT origin = ClientOrigin(*target);
  // Relative to the target's client area: pointer (90, 70) with origin (100, 50) gives (-10, 20),
  // which capture makes possible.
  LPARAM where = MAKEPOINTLPARAM(pointer_.x - origin.x, pointer_.y - origin.y);
  // Relies on the message numbers running down, up, double click: 0x201, 0x202, 0x203 for the left
  // button.
  UINT message = down ? base : base + 1;
  if (down) {
    std::uint64_t now = TickClock::Instance().Now();
    // A double click never starts another, so four quick presses give down, double, down, double.
    // With the default 500 ms, presses at 1000 and 1500 pair up, but 1000 and 1501 do not.
    bool isDouble = !lastWasDouble_ && lastClickWindow_ == target->handle && lastClickMessage_ == base &&
                    now - lastClickTime_ <= doubleClickMs && std::abs(pointer_.x - lastClickPoint_.x) <= 2 &&
                    std::abs(pointer_.y - lastClickPoint_.y) <= 2 && (target->cls->style & CS_DBLCLKS);
    if (isDouble) message = base + 2;
    lastWasDouble_ = isDouble;
    lastClickWindow_ = target->handle;
    lastClickMessage_ = base;
    lastClickTime_ = now;
    lastClickPoint_ = pointer_;
  }
  Queue(target->handle, message, MouseKeys(), where);
}

void InputState::Apply(const headless::InputEvent& e) {
  using T = headless::InputEvent::Type;
  auto& table = WindowTable::Instance();
  std::lock_guard tableLock(table.Mutex());
  std::lock_guard lock(mutex_);
  switch (e.type) {
    case T::Move: {
      pointer_ = e.point;
      std::shared_ptr<Window> target = table.capture ? table.Find(table.capture, true) : nullptr;
      if (!target) target = WindowAt(pointer_);
      if (target) {
        POINT o = ClientOrigin(*target);
        Queue(target->handle, WM_MOUSEMOVE, MouseKeys(), MAKEPOINTLPARAM(pointer_.x - o.x, pointer_.y - o.y));
      }
      break;
    }
    case T::Press:
    case T::Release:
      Button(e.button, e.type == T::Press);
      break;
    case T::KeyDown:
    case T::KeyUp: {
      if (e.vk <= 0 || e.vk >= 256) break;
      bool down = e.type == T::KeyDown;
      // Read before the overwrite, because bit 30 of lParam reports the previous state.
      bool wasDown = keys_[e.vk];
      keys_[e.vk] = down;
      HWND target = table.focus;
      if (!target) break;
      bool sys = keys_[VK_MENU] && !keys_[VK_CONTROL];
      UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
      // Repeat count 1 in the low bits: a first press gives 1, a repeated press 0x40000001, a
      // release of a held key 0xC0000001 in the low 32 bits.
      LPARAM lp = 1 | (wasDown ? (1 << 30) : 0) | (down ? 0 : (1u << 31));
      std::string text = e.text;
      if (down && text.empty() && !keys_[VK_CONTROL] && !sys) text = DefaultKeyText(e.vk, keys_[VK_SHIFT]);
      Queue(target, message, static_cast<WPARAM>(e.vk), lp, down ? text : std::string());
      break;
    }
    case T::Char:
      if (table.focus) Queue(table.focus, WM_CHAR, e.codePoint, 1);
      break;
    case T::Wheel: {
      // The wheel follows the focus rather than the capture, and falls back to the window under
      // the pointer.
      std::shared_ptr<Window> target = table.focus ? table.Find(table.focus, true) : nullptr;
      if (!target) target = WindowAt(pointer_);
      if (!target) break;
      // Going through short keeps the sign in the high word: -120 becomes 0xFF88.
      WPARAM wp = MAKEWPARAM(static_cast<WORD>(MouseKeys()), static_cast<WORD>(static_cast<short>(e.delta)));
      Queue(target->handle, WM_MOUSEWHEEL, wp, MAKEPOINTLPARAM(pointer_.x, pointer_.y));
      break;
    }
  }
}

bool InputState::TakeInput(DWORD thread, const MessageFilter& filter, bool remove, MSG& out) {
  std::lock_guard lock(mutex_);
  auto it = queues_.find(thread);
  if (it == queues_.end()) return false;
  auto& q = it->second;
  for (auto m = q.begin(); m != q.end(); ++m) {
    if (!filter.Takes(m->msg)) continue;
    // Copied out before the erase below, which invalidates m. A peek leaves the queue, the key
    // snapshot and the key text alone.
    out = m->msg;
    if (remove) {
      t_keys = keys_;
      if (out.message == WM_KEYDOWN || out.message == WM_SYSKEYDOWN) {
        t_keyTextWindow = out.hwnd;
        t_keyTextVk = out.wParam;
        t_keyText = m->text;
      }
      q.erase(m);
    }
    return true;
  }
  return false;
}

BOOL InputState::Translate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.hwnd != t_keyTextWindow || msg.wParam != t_keyTextVk) return FALSE;
  std::string text;
  // Swapping empties the stored text, so translating the same message twice posts its characters
  // once.
  text.swap(t_keyText);
  t_keyTextWindow = nullptr;
  if (text.empty()) return FALSE;
  for (char32_t cp : DecodeUtf8(text)) PostMessage(msg.hwnd, WM_CHAR, static_cast<WPARAM>(cp), 1);
  return TRUE;
}

}  // namespace win::detail
