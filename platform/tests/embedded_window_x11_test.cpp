// A real X window at a child window's place, for code of another toolkit: on a display
// (Xvfb, named in PELORIN_TEST_DISPLAY) as another X client sees it; none headless.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "test_support.h"
#include "win/driver.h"
#include "win/embedded_window.h"
#include "win/message.h"
#include "win/window.h"

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x11_person.h"

using namespace win;

namespace {

// Only a safety net: on a busy machine the X server may take seconds to show a window.
constexpr DWORD kDeadlineMs = 60000;
constexpr int kLeft = 100;
constexpr int kTop = 120;
constexpr unsigned long kGreen = 0x00FF00;

HWND Child(HWND parent, int x, int y, int width, int height) {
  return CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr, nullptr, nullptr);
}

class EmbeddedXWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("PELORIN_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
    std::string why;
    ASSERT_TRUE(testsupport::TakeDisplayTurn(display, &why)) << why;
    ASSERT_TRUE(SelectWindowDriver(WindowDriver::X11, display, &why)) << why;
    x_ = XOpenDisplay(display);
    ASSERT_NE(x_, nullptr);
    rootChildren_ = Children(DefaultRootWindow(x_));
  }
  void TearDown() override {
    if (x_) XCloseDisplay(x_);
  }

  // The windows inside `window`, as this client sees them; -1 when it cannot be asked.
  int Children(::Window window) {
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    XSync(x_, False);
    if (!XQueryTree(x_, window, &root, &parent, &list, &count)) return -1;
    if (list) XFree(list);
    return static_cast<int>(count);
  }

  ::Window ParentOf(::Window window) {
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned count = 0;
    XQueryTree(x_, window, &root, &parent, &list, &count);
    if (list) XFree(list);
    return parent;
  }

  // Where the window stands in its parent, its size and whether it is mapped.
  struct Place {
    int x, y, width, height;
    bool mapped;
    bool operator==(const Place&) const = default;
  };
  Place PlaceOf(::Window window) {
    XWindowAttributes a{};
    XSync(x_, False);
    XGetWindowAttributes(x_, window, &a);
    return Place{a.x, a.y, a.width, a.height, a.map_state != IsUnmapped};
  }
  // Pumps until the window stands as `expected` (the layer's requests reach the server on
  // another connection).
  bool Reaches(::Window window, const Place& expected) {
    return PumpUntil([&] { return PlaceOf(window) == expected; }, kDeadlineMs);
  }

  std::uint32_t ScreenPixel(int x, int y) { return testsupport::ScreenPixel(x_, x, y); }

  Display* x_ = nullptr;
  int rootChildren_ = 0;
};

TEST_F(EmbeddedXWindow, StandsAtTheChildsPlaceFollowsItAndGoesWithIt) {
  HWND top = CreateWindowEx(0, "STATIC", "embedding", WS_POPUP | WS_VISIBLE, kLeft, kTop, 240, 160, nullptr, nullptr,
                            nullptr, nullptr);
  HWND panel = Child(top, 10, 20, 200, 120);
  HWND child = Child(panel, 5, 6, 50, 40);
  const unsigned long embedded = EmbedXWindow(child);
  ASSERT_NE(embedded, 0u);
  EXPECT_EQ(EmbedXWindow(child), embedded);

  // Inside the top-level's X window, which stands on the screen's root.
  const ::Window topWindow = ParentOf(embedded);
  ASSERT_NE(topWindow, 0u);
  EXPECT_EQ(ParentOf(topWindow), DefaultRootWindow(x_));
  EXPECT_TRUE(Reaches(embedded, {15, 26, 50, 40, true}));

  // The child's own moves and sizes, and its parent's.
  SetWindowPos(child, nullptr, 0, 0, 70, 30, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(Reaches(embedded, {15, 26, 70, 30, true}));
  SetWindowPos(panel, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(Reaches(embedded, {35, 46, 70, 30, true}));
  MoveWindow(child, 1, 2, 70, 30, TRUE);
  EXPECT_TRUE(Reaches(embedded, {31, 42, 70, 30, true}));
  // Hidden with the child or any parent of it, shown again with them.
  ShowWindow(child, SW_HIDE);
  EXPECT_TRUE(Reaches(embedded, {31, 42, 70, 30, false}));
  ShowWindow(child, SW_SHOW);
  EXPECT_TRUE(Reaches(embedded, {31, 42, 70, 30, true}));
  ShowWindow(panel, SW_HIDE);
  EXPECT_TRUE(Reaches(embedded, {31, 42, 70, 30, false}));
  ShowWindow(panel, SW_SHOW);
  EXPECT_TRUE(Reaches(embedded, {31, 42, 70, 30, true}));

  // Another client draws inside it, as a plug-in does in its host's window: the screen
  // shows that over the layer's picture.
  const ::Window drawn = XCreateSimpleWindow(x_, embedded, 0, 0, 70, 30, 0, 0, kGreen);
  XMapWindow(x_, drawn);
  XSync(x_, False);
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(kLeft + 31 + 35, kTop + 42 + 15) == kGreen; }, kDeadlineMs));
  EXPECT_NE(ScreenPixel(kLeft + 5, kTop + 5), kGreen);

  // The child destroyed, nothing of it or inside it is left in the top-level's window.
  DestroyWindow(child);
  EXPECT_TRUE(PumpUntil([&] { return Children(topWindow) == 0; }, kDeadlineMs));

  // Destroyed with the top-level too, before it.
  const unsigned long second = EmbedXWindow(Child(panel, 0, 0, 20, 20));
  ASSERT_NE(second, 0u);
  EXPECT_EQ(ParentOf(second), topWindow);
  DestroyWindow(top);
  EXPECT_TRUE(PumpUntil([&] { return Children(DefaultRootWindow(x_)) == rootChildren_; }, kDeadlineMs));
}

TEST(EmbeddedXWindowHeadless, NoneWithoutTheX11DriverNorForTopLevelsOrBadHandles) {
  ASSERT_TRUE(SelectWindowDriver(WindowDriver::Headless));
  HWND top =
      CreateWindowEx(0, "STATIC", "top", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND child = Child(top, 0, 0, 10, 10);
  EXPECT_EQ(EmbedXWindow(child), 0u);
  EXPECT_EQ(EmbedXWindow(top), 0u);
  EXPECT_EQ(EmbedXWindow(nullptr), 0u);
  DestroyWindow(top);
  EXPECT_EQ(EmbedXWindow(child), 0u);
}

TEST_F(EmbeddedXWindow, NoneForTopLevelsOrBadHandlesOnX11Either) {
  HWND top = CreateWindowEx(0, "STATIC", "top", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND child = Child(top, 0, 0, 10, 10);
  EXPECT_EQ(EmbedXWindow(top), 0u);
  DestroyWindow(top);
  EXPECT_EQ(EmbedXWindow(child), 0u);
  EXPECT_EQ(EmbedXWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(DefaultRootWindow(x_)))), 0u);
}

}  // namespace
