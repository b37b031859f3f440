#pragma once
// A main window whose client area is a root window with a running root control, for
// driving widgets by scripted input and reading what they drew by pixels.
#include <string>

#include <gtest/gtest.h>

#include "CtrlRoot.h"
#include "win/message.h"
#include "win/show_command.h"
#include "win/testing/headless.h"
#include "win/window.h"

namespace ctrltest {

class RootWindow {
 public:
  RootWindow(int width, int height) {
    static int made = 0;
    const std::string suffix = std::to_string(++made);
    mainClass = "WidgetTestMain" + suffix;
    rootClass = "WidgetTestRoot" + suffix;
    win::WNDCLASS main{};
    main.lpfnWndProc = &win::DefWindowProc;
    main.lpszClassName = mainClass.c_str();
    win::RegisterClass(&main);
    win::WNDCLASS rootWindow{};
    rootWindow.style = win::CS_DBLCLKS;
    rootWindow.lpfnWndProc = &VCtrl::CtrlRoot::WindowProcedure;
    rootWindow.lpszClassName = rootClass.c_str();
    win::RegisterClass(&rootWindow);
    frame = win::CreateWindowEx(0, mainClass.c_str(), "main", win::WS_OVERLAPPED, 50, 50, width, height, nullptr,
                                nullptr, nullptr, nullptr);
    window = win::CreateWindowEx(win::WS_EX_ACCEPTFILES, rootClass.c_str(), "", win::WS_CHILD | win::WS_VISIBLE, 0, 0,
                                 width, height, frame, nullptr, nullptr, nullptr);
    root = new VCtrl::CtrlRoot(nullptr, frame);
    win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(root));
    root->AttachWindow(window);
    root->StartTick();
    win::ShowWindow(frame, win::SW_SHOW);
    win::SetFocus(frame);
    EXPECT_TRUE(win::headless::RunUntilIdle());
  }
  ~RootWindow() {
    VCtrl::SetCaptureCtrl(nullptr);
    VCtrl::SetFocusCtrl(nullptr);
    root->RemoveAllChildren();
    win::SetWindowLongPtr(window, win::GWLP_USERDATA, 0);
    root->Release();
    win::DestroyWindow(frame);
    EXPECT_EQ(win::headless::BadWindowHandles(), 0);
  }
  RootWindow(const RootWindow&) = delete;
  RootWindow& operator=(const RootWindow&) = delete;

  win::POINT Screen(int x, int y) const {
    win::POINT p{x, y};
    win::ClientToScreen(window, &p);
    return p;
  }
  void Click(int x, int y) {
    const win::POINT p = Screen(x, y);
    win::headless::Click(p.x, p.y);
    Settle();
  }
  void MoveTo(int x, int y) {
    const win::POINT p = Screen(x, y);
    win::headless::MoveTo(p.x, p.y);
    Settle();
  }
  void Press() {
    win::headless::Press(win::headless::Button::Left);
    Settle();
  }
  void Release() {
    win::headless::Release(win::headless::Button::Left);
    Settle();
  }
  void Key(int vk) {
    win::headless::Key(vk);
    Settle();
  }
  void Wheel(int delta) {
    win::headless::Wheel(delta);
    Settle();
  }
  // Everything redrawn, then the pixel of the root window.
  win::COLORREF Pixel(int x, int y) const { return win::headless::PixelAt(window, x, y); }
  void Repaint() {
    root->Invalidate();
    Settle();
  }
  static void Settle() { ASSERT_TRUE(win::headless::RunUntilIdle()); }

  std::string mainClass, rootClass;
  win::HWND frame = nullptr;
  win::HWND window = nullptr;
  VCtrl::CtrlRoot* root = nullptr;
};

}  // namespace ctrltest
