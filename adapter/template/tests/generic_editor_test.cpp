// The generic parameter editor, headless: its rows by pixels, and slider drags by scripted
// mouse input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CVstEditor.h"
#include "DrawingLayer.h"
#include "support/RecordingListener.h"
#include "support/TempPath.h"
#include "support/WrapperTestSupport.h"
#include "win/testing/headless.h"

namespace {

// A TGA file of one colour (bytes blue, green, red, alpha), in the one form the editor reads
// or, with `bitsPerPixel` 24, in one it refuses.
std::string SolidTga(int width, int height, std::vector<std::uint8_t> pixel, int bitsPerPixel = 32) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = static_cast<char>(width & 0xFF);
  bytes[13] = static_cast<char>(width >> 8);
  bytes[14] = static_cast<char>(height & 0xFF);
  bytes[15] = static_cast<char>(height >> 8);
  bytes[16] = static_cast<char>(bitsPerPixel);
  bytes[17] = bitsPerPixel == 32 ? 8 : 0;
  for (int i = 0; i < width * height; ++i)
    for (int c = 0; c < bitsPerPixel / 8; ++c) bytes.push_back(static_cast<char>(pixel[static_cast<std::size_t>(c)]));
  return bytes;
}

constexpr win::COLORREF kStrip = win::RGB(0, 0, 200);
constexpr win::COLORREF kSlider = win::RGB(255, 0, 0);
constexpr win::COLORREF kText = win::RGB(20, 20, 20);

struct GenericEditor : testing::Test {
  void SetUp() override {
    win::headless::Reset();
    ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
    wrapper.SetListener(nullptr, &listener);
    ASSERT_EQ(wrapper.GetNumParams(), 2);
    ASSERT_TRUE(RegisterSurfaceClass());
    parent = win::CreateWindowEx(0, "EDIT", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 425, 46, nullptr, nullptr,
                                 nullptr, nullptr);
    window = CreateSurfaceWindow(&hostSurface, parent, 425, 46);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    DestroySurface(&hostSurface);
    win::DestroyWindow(parent);
    UnregisterSurfaceClass();
    SetImageFolder("");
  }
  void UseImages(bool readable) {
    const std::string folder = TempPath(readable ? "images" : "unreadable");
    const int bits = readable ? 32 : 24;
    ASSERT_TRUE(testsupport::WriteFile(folder + "/panel1.tga", SolidTga(425, 23, {200, 0, 0, 255}, bits)));
    ASSERT_TRUE(testsupport::WriteFile(folder + "/knobsil24.tga", SolidTga(26, 14, {0, 0, 255, 255}, bits)));
    ASSERT_TRUE(SetImageFolder(folder.c_str()));
  }
  // Whether any pixel of the rectangle has the colour.
  bool AnyPixel(int left, int top, int right, int bottom, win::COLORREF colour) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (win::headless::PixelAt(window, x, y) == colour) return true;
    return false;
  }

  CPluginWrapper wrapper;
  RecordingListener listener;
  DrawingSurface hostSurface;
  win::HWND parent = nullptr;
  win::HWND window = nullptr;
};

TEST_F(GenericEditor, RowsShowStripTextAndSliderAtTheValue) {
  UseImages(true);
  wrapper.SetParameter(0, 0.5f);
  wrapper.SetParameter(1, 1.0f);
  CVstEditor editor(&wrapper, window);
  editor.Draw();
  // Row 0: the slider at 100 + 200 x 0.5, three pixels down; the strip elsewhere.
  EXPECT_EQ(win::headless::PixelAt(window, 210, 10), kSlider);
  EXPECT_EQ(win::headless::PixelAt(window, 199, 10), kStrip);
  EXPECT_EQ(win::headless::PixelAt(window, 226, 10), kStrip);
  EXPECT_EQ(win::headless::PixelAt(window, 210, 2), kStrip);
  // Row 1: the slider at 300, from y 26.
  EXPECT_EQ(win::headless::PixelAt(window, 310, 30), kSlider);
  EXPECT_EQ(win::headless::PixelAt(window, 310, 25), kStrip);
  // The name from x 9 and the display text from x 335, both in the font's colour.
  EXPECT_TRUE(AnyPixel(9, 5, 90, 20, kText));
  EXPECT_FALSE(AnyPixel(0, 0, 9, 23, kText));
  EXPECT_TRUE(AnyPixel(335, 5, 375, 20, kText));
}

TEST_F(GenericEditor, ImagesItCannotReadLeaveRowsWithoutStripOrSlider) {
  UseImages(false);
  wrapper.SetParameter(0, 0.5f);
  CVstEditor editor(&wrapper, window);
  editor.Draw();
  EXPECT_EQ(win::headless::PixelAt(window, 210, 10), win::RGB(0, 0, 0));
  EXPECT_EQ(win::headless::PixelAt(window, 150, 20), win::RGB(0, 0, 0));
  EXPECT_TRUE(AnyPixel(9, 5, 90, 20, kText));
}

TEST_F(GenericEditor, DraggingMovesTheParameterByFourHundredPixelsPerRange) {
  struct Case {
    float start;
    int dx;
    float end;
  };
  // 0.75 and 200 pixels to the right would be 1.25: the end of the range.
  const Case cases[] = {{0.75f, 200, 1.0f}, {0.5f, -100, 0.25f}, {0.25f, -400, 0.0f}};
  CVstEditor editor(&wrapper, window);
  for (const Case& c : cases) {
    wrapper.SetParameter(0, c.start);
    listener.calls.clear();
    win::headless::MoveTo(210, 10);
    win::headless::Press(win::headless::Button::Left);
    win::headless::MoveTo(210 + c.dx / 2, 10, 60);
    win::headless::MoveTo(210 + c.dx, 10, 60);
    win::headless::Release(win::headless::Button::Left, 60);
    editor.MouseDown(0, 10);
    EXPECT_FLOAT_EQ(wrapper.GetParameter(0), c.end) << c.dx;
    ASSERT_GE(listener.calls.size(), 4u) << c.dx;
    EXPECT_EQ(listener.calls.front(), "EditGesture 0 1") << c.dx;
    EXPECT_EQ(listener.calls[listener.calls.size() - 2], "EditGesture 0 0") << c.dx;
    EXPECT_EQ(listener.calls.back(), "Idle") << c.dx;
    const std::string final = "Automate 0 " + std::to_string(c.end);
    EXPECT_NE(std::find(listener.calls.begin(), listener.calls.end(), final), listener.calls.end()) << c.dx;
  }
  EXPECT_EQ(win::headless::WatchdogTrips(), 0);
}

TEST_F(GenericEditor, ClicksBelowTheRowsOrWithTheButtonUpChangeNothing) {
  CVstEditor editor(&wrapper, window);
  wrapper.SetParameter(1, 0.0f);
  editor.MouseDown(0, 46);
  editor.MouseDown(0, -1);
  EXPECT_TRUE(listener.calls.empty());
  // The button is already up: a gesture that begins and ends at once.
  editor.MouseDown(0, 30);
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"EditGesture 1 1", "EditGesture 1 0", "Idle"}));
  EXPECT_FLOAT_EQ(wrapper.GetParameter(1), 0.0f);
}

}  // namespace
