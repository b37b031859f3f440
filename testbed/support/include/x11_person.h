#pragma once
// What a person at an X display sees and does, for the tests that run under one: the
// screen's pixels held to a picture the layer composed, and a click through XTest from the
// person's own connection. Only tests that link Xlib and XTest include this.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>

#include "test_support.h"
#include "win/testing/headless.h"
#include "win/testing/input.h"

namespace testsupport {

// Pixels of the screen at (left, top) that differ from `model`; -1 when the screen could not
// be read.
inline int ScreenDifferences(Display* display, int left, int top, const win::headless::Picture& model) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(model.width),
                            static_cast<unsigned>(model.height), AllPlanes, ZPixmap);
  if (!image) return -1;
  int differences = 0;
  for (int row = 0; row < model.height; ++row)
    for (int column = 0; column < model.width; ++column)
      if ((XGetPixel(image, column, row) & 0xFFFFFF) != model.At(column, row)) ++differences;
  XDestroyImage(image);
  return differences;
}

// One pixel of the screen (0x00RRGGBB); 0xFFFFFFFF when the screen could not be read.
inline std::uint32_t ScreenPixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFF;
  const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return pixel;
}

// A click at a screen point: the button stays down until the code under test has read it
// down (or `deadline` has passed), then it is let go.
inline void PersonClick(Display* display, int x, int y, std::chrono::milliseconds deadline) {
  const long seen = win::testing::ButtonDownReads();
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XFlush(display);
  WaitUntil([&] { return win::testing::ButtonDownReads() > seen; }, deadline, std::chrono::milliseconds(2));
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

}  // namespace testsupport
