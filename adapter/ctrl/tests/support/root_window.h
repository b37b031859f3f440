#pragma once
// A main window whose client area is a root window with its root control and timer tick,
// for widget tests driven by scripted input and read back by pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "ICtrlListener.h"
#include "VColour.h"
#include "win/message.h"
#include "win/input.h"
#include "win/show_command.h"
#include "win/testing/headless.h"
#include "win/window.h"

namespace ctrltest {

// Records each event when it arrives (the shared event is reused), then runs `then`;
// hover and focus events (7, 8, 10) are left out unless asked for.
class EventLog : public VCtrl::ICtrlListener {
 public:
  struct Entry {
    std::int32_t type;
    VCtrl::Ctrl* source;
    std::int32_t value;
    std::int32_t x, y;
  };
  std::int32_t OnEvent(VCtrl::CtrlEvent* event) override {
    if (!hoverAndFocus && (event->type == VCtrl::kEventMouseEntered || event->type == VCtrl::kEventMouseLeft ||
                           event->type == VCtrl::kEventFocusGained))
      return 0;
    entries.push_back({event->type, event->source, event->value, event->x, event->y});
    if (then) then(event);
    return 0;
  }
  std::vector<std::int32_t> Types() const {
    std::vector<std::int32_t> types;
    for (const Entry& e : entries) types.push_back(e.type);
    return types;
  }
  std::vector<Entry> entries;
  bool hoverAndFocus = false;
  std::function<void(VCtrl::CtrlEvent*)> then;
};

class RootWindow {
 public:
  RootWindow(int width = 300, int height = 200) {
    win::headless::Reset();  // the virtual clock: scripted time passes without waiting
    // A quit left in the thread's queue by an earlier test would end every pump at once.
    win::MSG m;
    while (win::PeekMessage(&m, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE)) {
    }
    win::WNDCLASS mainClass{};
    mainClass.lpfnWndProc = &win::DefWindowProc;
    mainClass.lpszClassName = "WidgetTestMain";
    win::RegisterClass(&mainClass);
    win::WNDCLASS rootClass{};
    rootClass.style = win::CS_DBLCLKS;
    rootClass.lpfnWndProc = &VCtrl::CtrlRoot::WindowProcedure;
    rootClass.lpszClassName = "WidgetTestRoot";
    win::RegisterClass(&rootClass);
    main = win::CreateWindowEx(0, "WidgetTestMain", "main", win::WS_OVERLAPPED, 100, 100, width, height, nullptr,
                               nullptr, nullptr, nullptr);
    window = win::CreateWindowEx(win::WS_EX_ACCEPTFILES, "WidgetTestRoot", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0,
                                 width, height, main, nullptr, nullptr, nullptr);
    root = new VCtrl::CtrlRoot(nullptr, main);
    win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(root));
    root->AttachWindow(window);
    root->StartTick();
    win::ShowWindow(main, win::SW_SHOW);
    win::SetFocus(main);
    EXPECT_TRUE(win::headless::RunUntilIdle());
    // Counted from here: what an earlier test left in the queue does not count.
    badHandles_ = win::headless::BadWindowHandles();
  }
  ~RootWindow() {
    VCtrl::SetCaptureCtrl(nullptr);
    VCtrl::SetFocusCtrl(nullptr);
    root->RemoveAllChildren();
    // A test may have destroyed the windows already.
    if (win::IsWindow(window)) win::SetWindowLongPtr(window, win::GWLP_USERDATA, 0);
    root->Release();
    if (win::IsWindow(main)) win::DestroyWindow(main);
    EXPECT_EQ(win::headless::BadWindowHandles(), badHandles_) << "no call named a dead window";
  }
  RootWindow(const RootWindow&) = delete;
  RootWindow& operator=(const RootWindow&) = delete;

  // A point of the root window on the screen.
  win::POINT Screen(int x, int y) const {
    win::POINT p{x, y};
    win::ClientToScreen(window, &p);
    return p;
  }
  void MoveTo(int x, int y, win::DWORD delayMs = 0) const {
    const win::POINT p = Screen(x, y);
    win::headless::MoveTo(p.x, p.y, delayMs);
  }
  // Moves and lets the widgets answer.
  void MoveAndSettle(int x, int y) const {
    MoveTo(x, y);
    Settle();
  }
  void Press() const {
    win::headless::Press(win::headless::Button::Left);
    Settle();
  }
  void Release() const {
    win::headless::Release(win::headless::Button::Left);
    Settle();
  }
  void Wheel(int delta) const {
    win::headless::Wheel(delta);
    Settle();
  }
  void Click(int x, int y) const {
    const win::POINT p = Screen(x, y);
    win::headless::Click(p.x, p.y);
    EXPECT_TRUE(win::headless::RunUntilIdle());
  }
  void DoubleClick(int x, int y) const {
    const win::POINT p = Screen(x, y);
    win::headless::Click(p.x, p.y, win::headless::Button::Left, 10);
    win::headless::Click(p.x, p.y, win::headless::Button::Left, 10);
    EXPECT_TRUE(win::headless::RunUntilIdle());
  }
  // Lets more than a double-click time pass, so that the next click is a single one.
  // (Scripted input keeps its own time line, so the pause is a scripted move.)
  void Pause() const {
    MoveTo(1, 1, win::GetDoubleClickTime() + 1);
    EXPECT_TRUE(win::headless::RunUntilIdle());
  }
  void Key(int vk, const char* text = "") const {
    win::headless::Key(vk, text);
    EXPECT_TRUE(win::headless::RunUntilIdle());
  }
  void Type(const char* text) const {
    win::headless::Type(text);
    EXPECT_TRUE(win::headless::RunUntilIdle());
  }
  // Paints what is pending and reads the composited window.
  win::headless::Picture Picture() const {
    EXPECT_TRUE(win::headless::RunUntilIdle());
    return win::headless::Snapshot(main);
  }
  // Everything redrawn, then the pixel of the root window.
  win::COLORREF Pixel(int x, int y) const { return win::headless::PixelAt(window, x, y); }
  void Repaint() const {
    root->Invalidate();
    Settle();
  }
  static void Settle() { ASSERT_TRUE(win::headless::RunUntilIdle()); }
  static std::uint32_t Rgb(const VFoundation::VColour& c) {
    const std::uint32_t ref = c.ToCOLORREF();
    return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
  }

  win::HWND main = nullptr;
  win::HWND window = nullptr;
  VCtrl::CtrlRoot* root = nullptr;

 private:
  long badHandles_ = 0;
};

}  // namespace ctrltest
