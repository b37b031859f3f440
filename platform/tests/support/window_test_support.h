/*
 * Runs window tests without a display and lets them check which messages reached which window. The
 * fixture registers a class whose procedure logs each message and then handles it by default;
 * tests create windows of that class and count or read the entries. The log is a single list
 * shared by all users, emptied in SetUp after the headless driver is reset.
 */
#pragma once
// Shared pieces of the window tests: a fixture on the headless driver with the virtual
// clock, and a recording window procedure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/error.h"
#include "win/message.h"
#include "win/testing/headless.h"
#include "win/window.h"

namespace window_tests {

struct Seen {
  win::HWND hwnd;
  win::UINT message;
  win::WPARAM wParam;
  win::LPARAM lParam;
};

inline std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

// Logged before the default handling, so messages that DefWindowProc sends in turn appear after
// the one that caused them.
inline win::LRESULT RecordingProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  Log().push_back({hwnd, message, wParam, lParam});
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

inline int Count(win::HWND hwnd, win::UINT message) {
  int n = 0;
  for (const auto& s : Log())
    if (s.hwnd == hwnd && s.message == message) ++n;
  return n;
}

class HeadlessWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    win::headless::Reset();
    Log().clear();
    win::MSG m;
    win::PeekMessage(&m, nullptr, 0, 0, win::PM_NOREMOVE);  // make the queue
    win::WNDCLASS wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TestRecorder";
    wc.hbrBackground = win::CreateSolidBrush(win::RGB(10, 20, 30));
    background_ = wc.hbrBackground;
    ASSERT_NE(win::RegisterClass(&wc), 0);
  }
  // Windows go before their class, since a class in use cannot be unregistered, and the brush goes
  // last because the class refers to it. IsWindow skips those a test has already destroyed.
  void TearDown() override {
    EXPECT_EQ(win::headless::WatchdogTrips(), 0);
    for (win::HWND h : windows_)
      if (win::IsWindow(h)) win::DestroyWindow(h);
    win::UnregisterClass("TestRecorder", nullptr);
    win::DeleteObject(background_);
  }
  // A captioned top-level window whose client area starts at (x, y) on the screen.
  win::HWND TopLevel(int x, int y, int w, int h) {
    // With a frame of 3 and a caption of 20, a client area of 200 x 100 at (100, 100) needs a
    // window of 206 x 126 at (97, 77).
    int frame = win::GetSystemMetrics(win::SM_CXFIXEDFRAME), caption = win::GetSystemMetrics(win::SM_CYCAPTION);
    win::HWND hwnd = win::CreateWindowEx(
        0, "TestRecorder", "top", win::WS_OVERLAPPED | win::WS_CAPTION | win::WS_VISIBLE, x - frame,
        y - frame - caption, w + 2 * frame, h + 2 * frame + caption, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(hwnd);
    return hwnd;
  }
  // Not added to windows_, because destroying the parent destroys its children.
  win::HWND Child(win::HWND parent, int x, int y, int w, int h, const char* cls = "TestRecorder",
                  win::DWORD style = 0) {
    return win::CreateWindowEx(0, cls, "", win::WS_CHILD | win::WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                               nullptr, nullptr);
  }

  win::HBRUSH background_ = nullptr;
  std::vector<win::HWND> windows_;
};

}  // namespace window_tests
