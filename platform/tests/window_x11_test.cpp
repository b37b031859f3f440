// Smoke tests of the X11 driver on a real display (Xvfb, started by scripts/test and
// named in PELORIN_TEST_DISPLAY). Without one they skip.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "test_support.h"
#include "win/driver.h"
#include "win/edit.h"
#include "win/menu.h"
#include "win/testing/headless.h"
#include "window_test_support.h"

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace win;

namespace {

class X11Smoke : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("PELORIN_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
    // Tests on one display share its pixels, pointer and keyboard: one at a time.
    std::string why;
    ASSERT_TRUE(testsupport::TakeDisplayTurn(display, &why)) << why;
    ASSERT_TRUE(SelectWindowDriver(WindowDriver::X11, display, &why)) << why;
    name_ = display;
    x_ = XOpenDisplay(display);
    ASSERT_NE(x_, nullptr);
    MSG m;
    PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
  }
  void TearDown() override {
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
    if (x_) XCloseDisplay(x_);
  }
  HWND Top(int x, int y, int w, int h) {
    HWND hwnd =
        CreateWindowEx(0, "STATIC", "smoke", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(hwnd);
    return hwnd;
  }
  void Pump(int ms) {
    PumpUntil([] { return false; }, static_cast<DWORD>(ms));
  }
  // From another connection, as a person would.
  void ClickAt(int x, int y) {
    XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(x_, 1, True, CurrentTime);
    XFlush(x_);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(x_, 1, False, CurrentTime);
    XFlush(x_);
  }
  void TypeKey(KeySym sym) {
    KeyCode code = XKeysymToKeycode(x_, sym);
    XTestFakeKeyEvent(x_, code, True, CurrentTime);
    XTestFakeKeyEvent(x_, code, False, CurrentTime);
    XFlush(x_);
  }

  std::string name_;
  Display* x_ = nullptr;
  std::vector<HWND> windows_;
};

TEST_F(X11Smoke, TheXWindowShowsTheComposedPixels) {
  HWND top = Top(50, 60, 120, 80);
  HWND edit = CreateWindowEx(0, "EDIT", "Pixels", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 100, 20, top, nullptr,
                             nullptr, nullptr);
  headless::Picture model = headless::Snapshot(top);
  ASSERT_EQ(model.width, 120);
  // The server shows the window once it has mapped and drawn it: wait for that.
  auto differences = [&] {
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), 50, 60, 120, 80, AllPlanes, ZPixmap);
    if (!image) return -1;
    int count = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x)
        if ((XGetPixel(image, x, y) & 0xFFFFFF) != model.At(x, y)) ++count;
    XDestroyImage(image);
    return count;
  };
  int last = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((last = differences()) != 0 && std::chrono::steady_clock::now() < end) Pump(20);
  EXPECT_EQ(last, 0);
  DestroyWindow(edit);
}

TEST_F(X11Smoke, AClickAndTypedTextReachAnEditControl) {
  HWND top = Top(200, 100, 200, 60);
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 150, 20, top, nullptr,
                             nullptr, nullptr);
  Pump(200);
  ClickAt(220, 118);
  PumpUntil([&] { return GetFocus() == edit; }, 3000);
  ASSERT_EQ(GetFocus(), edit);
  for (KeySym k : {XK_1, XK_2, XK_7, XK_period, XK_a}) TypeKey(k);
  char text[64] = "";
  PumpUntil(
      [&] {
        GetWindowText(edit, text, sizeof text);
        return std::string(text) == "127.a";
      },
      3000);
  EXPECT_STREQ(text, "127.a");
}

TEST_F(X11Smoke, APopupMenuOpensAndTheChoiceComesBack) {
  HWND owner = Top(300, 300, 100, 100);
  Pump(200);
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 0, "Zero");
  AppendMenu(menu, MF_STRING, 7, "Seven");
  std::thread person([&] {
    Display* d = XOpenDisplay(name_.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    XTestFakeMotionEvent(d, -1, 340, 318, CurrentTime);  // over "Zero"
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeMotionEvent(d, -1, 340, 340, CurrentTime);  // over "Seven"
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    XCloseDisplay(d);
  });
  // Items are 20 px high from the menu's top + 2: opened at y 308, "Zero" covers 310..329
  // and "Seven" 330..349.
  BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 310, 308, 0, owner, nullptr);
  person.join();
  EXPECT_EQ(chosen, 7);
  DestroyMenu(menu);
}

}  // namespace
