// The effect's editor on the X11 driver (Xvfb, named in PELORIN_TEST_DISPLAY; without
// one the test skips): it shows on the display as the layer composes it and takes a
// real click.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "QuorvinEditor.h"
#include "TestHost.h"
#include "ViewPictures.h"
#include "test_support.h"
#include "win/driver.h"
#include "win/message.h"
#include "win/testing/headless.h"
#include "win/window.h"

// Xlib last: its macros (None, Bool, Status) must not reach the other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "x11_person.h"

namespace {

// Only a safety net: on a busy machine the X server may take seconds to show a window.
constexpr auto kDeadline = std::chrono::seconds(60);
constexpr int kLeft = 60;
constexpr int kTop = 40;

win::LRESULT HostProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

class EditorX11Test : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("PELORIN_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "PELORIN_TEST_DISPLAY is not set: no X display for the X11 tests";
    std::string why;
    ASSERT_TRUE(testsupport::TakeDisplayTurn(display, &why)) << why;
    ASSERT_TRUE(win::SelectWindowDriver(win::WindowDriver::X11, display, &why)) << why;
    x = XOpenDisplay(display);
    ASSERT_NE(x, nullptr);
    win::MSG m;
    win::PeekMessage(&m, nullptr, 0, 0, win::PM_NOREMOVE);
    win::WNDCLASS wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "QuorvinX11Host";
    ASSERT_NE(win::RegisterClass(&wc), 0);
    host = win::CreateWindowEx(0, "QuorvinX11Host", "Quorvin", win::WS_POPUP | win::WS_VISIBLE, kLeft, kTop,
                               QuorvinEditor::kWidth, QuorvinEditor::kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
  }
  void TearDown() override {
    if (plugin) plugin->dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    plugin.reset();
    if (win::IsWindow(host)) win::DestroyWindow(host);
    win::UnregisterClass("QuorvinX11Host", nullptr);
    if (x) XCloseDisplay(x);
  }

  // Pumps the queue and idles the editor, as a host does, until `done` or the deadline.
  bool IdleUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      win::PumpMessages(20);
      plugin->dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    }
    return true;
  }

  // Whether the editor has drawn (the launch button shows its released picture) and the
  // screen shows the host window as the layer composed it.
  bool Shown() {
    const win::headless::Picture model = win::headless::Snapshot(host);
    if (!quorvintest::ShowsImage(model, 17, 94, launchButton, 0, 20, 192, 20)) return false;
    return testsupport::ScreenDifferences(x, kLeft, kTop, model) == 0;
  }

  const quorvintest::Pixels launchButton = quorvintest::ViewPicture(10033);

  Display* x = nullptr;
  win::HWND host = nullptr;
  std::unique_ptr<Quorvin> plugin;
};

TEST_F(EditorX11Test, ShowsOnTheDisplayAndTakesARealClick) {
  plugin = quorvintest::MakePlugin();
  ASSERT_TRUE(plugin);
  plugin->setBlockSize(256);
  plugin->setManualAddress(quorvintest::Address("127.0.96.40"));
  plugin->selectUnit(kUnitIndexManual);
  ASSERT_EQ(plugin->dispatcher(effEditOpen, 0, 0, host, 0.0f), 1);
  ASSERT_TRUE(IdleUntil([&] { return Shown(); }));
  EXPECT_TRUE(win::headless::WriteSnapshotPng(host, testsupport::BinDir() + "/quorvin_fx_editor_x11.png"));

  // The audio switch reports on the press.
  ASSERT_TRUE(plugin->getAudioEnabled());
  XTestFakeMotionEvent(x, -1, kLeft + 427 + 50, kTop + 479 + 10, CurrentTime);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XFlush(x);
  EXPECT_TRUE(IdleUntil([&] { return !plugin->getAudioEnabled(); }));
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  // The picture of the switch follows on the display.
  EXPECT_TRUE(IdleUntil([&] { return Shown(); }));
}

}  // namespace
