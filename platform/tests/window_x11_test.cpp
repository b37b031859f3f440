// Smoke tests of the X11 driver on a real display (Xvfb, started by scripts/test and
// named in PELORIN_TEST_DISPLAY). Without one they skip.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "test_support.h"
#include "win/driver.h"
#include "win/edit.h"
#include "win/error.h"
#include "win/menu.h"
#include "win/testing/headless.h"
#include "win/testing/x11.h"
#include "window_test_support.h"

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "x11_person.h"

using namespace win;

namespace {

// Only a safety net: on a busy machine the X server may take seconds to show a window.
constexpr auto kShowDeadline = std::chrono::seconds(60);
constexpr DWORD kInputDeadlineMs = 60000;

// The top-level X window under a point of the screen (0 when none).
Window TopWindowAt(Display* display, int x, int y) {
  Window child = 0;
  int childX = 0, childY = 0;
  XTranslateCoordinates(display, DefaultRootWindow(display), DefaultRootWindow(display), x, y, &childX, &childY,
                        &child);
  return child;
}

class X11Smoke : public ::testing::Test {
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
  // Pixels of the screen at (x, y) that differ from what the layer composed for `hwnd`
  // (-1: the screen could not be read).
  int Differences(HWND hwnd, int x, int y) {
    return testsupport::ScreenDifferences(x_, x, y, headless::Snapshot(hwnd));
  }
  // Pumps until the screen shows `hwnd` as composed, at (x, y): mapped and drawn.
  // Answers the differences left when the deadline ran out (0: shown).
  int WaitShown(HWND hwnd, int x, int y) {
    const auto deadline = std::chrono::steady_clock::now() + kShowDeadline;
    int differences = -1;
    do {
      Pump(20);
      differences = Differences(hwnd, x, y);
    } while (differences != 0 && std::chrono::steady_clock::now() < deadline);
    return differences;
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
  ASSERT_EQ(headless::Snapshot(top).width, 120);
  EXPECT_EQ(WaitShown(top, 50, 60), 0);
  DestroyWindow(edit);
}

TEST_F(X11Smoke, AClickAndTypedTextReachAnEditControl) {
  HWND top = Top(200, 100, 200, 60);
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 150, 20, top, nullptr,
                             nullptr, nullptr);
  ASSERT_EQ(WaitShown(top, 200, 100), 0);
  ClickAt(220, 118);
  PumpUntil([&] { return GetFocus() == edit; }, kInputDeadlineMs);
  ASSERT_EQ(GetFocus(), edit);
  for (KeySym k : {XK_1, XK_2, XK_7, XK_period, XK_a}) TypeKey(k);
  char text[64] = "";
  PumpUntil(
      [&] {
        GetWindowText(edit, text, sizeof text);
        return std::string(text) == "127.a";
      },
      kInputDeadlineMs);
  EXPECT_STREQ(text, "127.a");
}

TEST_F(X11Smoke, KeysBeyondLatin1TypeUtf8Text) {
  // A spare key code carries each symbol in turn, as a keyboard layout would.
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(x_, &minCode, &maxCode);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(x_, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  ASSERT_NE(map, nullptr);
  int spare = 0;
  for (int code = maxCode; code >= minCode && !spare; --code) {
    bool empty = true;
    for (int i = 0; i < perCode; ++i) empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
    if (empty) spare = code;
  }
  XFree(map);
  ASSERT_NE(spare, 0) << "no unused key code";

  HWND top = Top(200, 100, 200, 60);
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 150, 20, top, nullptr,
                             nullptr, nullptr);
  ASSERT_EQ(WaitShown(top, 200, 100), 0);
  ClickAt(220, 118);
  PumpUntil([&] { return GetFocus() == edit; }, kInputDeadlineMs);
  ASSERT_EQ(GetFocus(), edit);
  struct Case {
    KeySym sym;
    const char* text;
  } cases[] = {
      {XK_eacute, "\xC3\xA9"},        // Latin-1
      {XK_EuroSign, "\xE2\x82\xAC"},  // a legacy symbol outside Latin-1
      {XK_Cyrillic_zhe, "\xD0\xB6"},  // another script
      {0x1000142, "\xC5\x82"},        // a Unicode key symbol
  };
  std::string expected;
  for (const Case& c : cases) {
    KeySym sym = c.sym;
    XChangeKeyboardMapping(x_, spare, 1, &sym, 1);
    XSync(x_, False);
    TypeKey(sym);
    expected += c.text;
    char text[64] = "";
    PumpUntil(
        [&] {
          GetWindowText(edit, text, sizeof text);
          return std::string(text) == expected;
        },
        kInputDeadlineMs);
    EXPECT_EQ(std::string(text), expected) << std::hex << c.sym;
  }
  KeySym none = NoSymbol;
  XChangeKeyboardMapping(x_, spare, 1, &none, 1);
  XSync(x_, False);
}

// An outside host's window: ours sit inside it, take its size, borrow its keys only
// while one of ours has the focus, and leave nothing behind.
TEST_F(X11Smoke, AnOutsideHostsWindowHoldsOurWindows) {
  const Window host = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 300, 200, 160, 40, 0, 0, 0xFF00FF);
  XSelectInput(x_, host, StructureNotifyMask);
  XMapWindow(x_, host);
  XSync(x_, False);
  XSetInputFocus(x_, host, RevertToParent, CurrentTime);
  XSync(x_, False);

  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 140, 20,
                             reinterpret_cast<HWND>(static_cast<std::uintptr_t>(host)), nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(InForeignWindow(edit));
  HWND inside = win::testing::ForeignParentWindow(host);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(GetParent(edit), inside);
  // Ours is as large as what lies in it, whatever the host's size.
  RECT client{};
  GetClientRect(inside, &client);
  EXPECT_EQ(client.right, 150);
  EXPECT_EQ(client.bottom, 30);
  EXPECT_EQ(WaitShown(inside, 300, 200), 0);

  // The host moves its window: a click finds the edit field where it now is, and the
  // field takes the focus. Typing reaches it, and the host gets its focus back when ours
  // goes.
  XMoveWindow(x_, host, 340, 260);
  XSync(x_, False);
  XTestFakeMotionEvent(x_, -1, 360, 278, CurrentTime);
  XTestFakeButtonEvent(x_, 1, True, CurrentTime);
  XTestFakeButtonEvent(x_, 1, False, CurrentTime);
  XFlush(x_);
  PumpUntil([&] { return GetFocus() == edit; }, kInputDeadlineMs);
  ASSERT_EQ(GetFocus(), edit);
  auto focusNow = [&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_, &focus, &revert);
    return focus;
  };
  PumpUntil([&] { return focusNow() != host; }, kInputDeadlineMs);
  EXPECT_NE(focusNow(), host);
  for (KeySym k : {XK_1, XK_2, XK_7, XK_period, XK_a}) TypeKey(k);
  char text[64] = "";
  PumpUntil(
      [&] {
        GetWindowText(edit, text, sizeof text);
        return std::string(text) == "127.a";
      },
      kInputDeadlineMs);
  EXPECT_STREQ(text, "127.a");
  SetFocus(nullptr);
  PumpUntil([&] { return focusNow() == host; }, kInputDeadlineMs);
  EXPECT_EQ(focusNow(), host);

  // The host resizes its window: ours keeps its size (hosts size theirs after ours, a
  // loop otherwise), and grows only with what lies in it.
  XResizeWindow(x_, host, 200, 60);
  XSync(x_, False);
  PumpMessages(0);
  GetClientRect(inside, &client);
  EXPECT_EQ(client.right, 150);
  EXPECT_EQ(client.bottom, 30);
  SetWindowPos(edit, nullptr, 0, 0, 180, 24, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(inside, &client);
  EXPECT_EQ(client.right, 190);
  EXPECT_EQ(client.bottom, 34);
  EXPECT_EQ(WaitShown(inside, 340, 260), 0);

  // The last of ours gone, nothing is left in the host's window.
  DestroyWindow(edit);
  EXPECT_EQ(win::testing::ForeignParentWindow(host), nullptr);
  auto children = [&] {
    Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    XQueryTree(x_, host, &root, &parent, &list, &count);
    if (list) XFree(list);
    return count;
  };
  PumpUntil([&] { return children() == 0; }, kInputDeadlineMs);
  EXPECT_EQ(children(), 0u);
  XDestroyWindow(x_, host);
  XSync(x_, False);
}

TEST_F(X11Smoke, APopupMenuOpensAndTheChoiceComesBack) {
  HWND owner = Top(300, 300, 100, 100);
  ASSERT_EQ(WaitShown(owner, 300, 300), 0);
  const Window ownerWindow = TopWindowAt(x_, 340, 340);
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 0, "Zero");
  AppendMenu(menu, MF_STRING, 7, "Seven");
  std::thread person([&] {
    Display* d = XOpenDisplay(name_.c_str());
    // The person acts once the menu covers the owner, however long it takes to open.
    const auto deadline = std::chrono::steady_clock::now() + kShowDeadline;
    while (TopWindowAt(d, 340, 340) == ownerWindow && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

// An X window id given as a parent belongs to an outside host. Without a display, for
// a window that is gone, while windows of the headless driver are on show (even for a
// live window), or as the owner of a top-level, there is no window for it: creation
// fails as for any bad parent, and the headless driver stays.
TEST(X11ForeignParent, RefusedWithoutADisplayOrAWindowOrWhileHeadlessWindowsShow) {
  const char* testDisplay = std::getenv("PELORIN_TEST_DISPLAY");
  const std::string display = testDisplay ? testDisplay : "";
  Display* x = display.empty() ? nullptr : XOpenDisplay(display.c_str());
  ASSERT_TRUE(display.empty() || x);
  // A window that was (no other client can be given its id), and one that is.
  unsigned long gone = 0x1200007, live = 0;
  if (x) {
    gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(x, gone);
    live = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    XSync(x, False);
  }
  struct Case {
    bool withDisplay;
    bool headlessOnShow;
    bool liveWindow;
    bool child = true;
  } cases[] = {{false, false, false},
               {false, true, false},
               {true, false, false},
               {true, true, true},
               {true, false, true, false}};
  for (const Case& c : cases) {
    if (c.withDisplay && !x) continue;
    SCOPED_TRACE(std::string(c.withDisplay ? "display" : "no display") +
                 (c.headlessOnShow ? ", headless on show" : "") + (c.liveWindow ? ", live window" : "") +
                 (c.child ? "" : ", owner of a top-level"));
    unsetenv("PELORIN_X11_DISPLAY");
    if (c.withDisplay)
      setenv("DISPLAY", display.c_str(), 1);
    else
      unsetenv("DISPLAY");
    HWND shown = c.headlessOnShow ? CreateWindowEx(0, "STATIC", "shown", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                                                   nullptr, nullptr, nullptr)
                                  : nullptr;
    const long windows = headless::LiveWindows();
    SetLastError(0);
    const unsigned long parent = c.liveWindow ? live : gone;
    HWND made = CreateWindowEx(0, "STATIC", "", (c.child ? WS_CHILD : WS_POPUP) | WS_VISIBLE, 0, 0, 10, 10,
                               reinterpret_cast<HWND>(static_cast<std::uintptr_t>(parent)), nullptr, nullptr, nullptr);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(headless::LiveWindows(), windows);
    EXPECT_EQ(CurrentWindowDriver(), WindowDriver::Headless);
    if (shown) DestroyWindow(shown);
  }
  if (x) {
    XDestroyWindow(x, live);
    XCloseDisplay(x);
  }
}

}  // namespace
