#pragma once
// Shared pieces of the view, frame and control tests: views that paint one colour and
// record what reaches them, a memory surface, and a host window on the headless driver.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "vstgui/CView.h"
#include "win/message.h"
#include "win/testing/headless.h"
#include "win/window.h"

namespace toolkit_tests {

using namespace VSTGUI;

// A view that fills its rectangle with one colour and records the calls it gets.
class ColourView : public CView {
 public:
  ColourView(const CRect& rect, CColor colour) : CView(rect), colour(colour) {}
  void draw(CDrawContext* context) override {
    ++draws;
    context->setFillColor(colour);
    context->drawRect(size, kDrawFilled);
    setDirty(false);
  }
  void mouse(CDrawContext*, CPoint& where, std::int32_t buttons) override {
    clicks.push_back(where);
    lastButtons = buttons;
    if (onMouse) onMouse();
  }
  bool onWheel(CDrawContext*, const CPoint& where, float distance) override {
    wheelAt = where;
    wheelDistance = distance;
    ++wheels;
    return true;
  }
  std::int32_t onKeyDown(VstKeyCode& key) override {
    keys.push_back(key.character);
    return handlesKeys ? 1 : -1;
  }
  void looseFocus(CDrawContext*) override { ++focusLosses; }
  void onDragEnter(CDrawContext*, CDragContainer*, const CPoint&) override { events += "enter;"; }
  void onDragMove(CDrawContext*, CDragContainer*, const CPoint&) override { events += "move;"; }
  void onDragLeave(CDrawContext*, CDragContainer*, const CPoint&) override { events += "leave;"; }
  bool onDrop(CDrawContext*, CDragContainer* drag, const CPoint& where) override;

  CColor colour;
  std::function<void()> onMouse;  // runs inside the click, as a control's tracking loop would
  int draws = 0;
  std::vector<CPoint> clicks;
  std::int32_t lastButtons = 0;
  CPoint wheelAt;
  float wheelDistance = 0.f;
  int wheels = 0;
  std::vector<std::int32_t> keys;
  bool handlesKeys = false;
  int focusLosses = 0;
  std::string events;
  std::vector<std::string> dropped;  // items read at the drop, "t:" text or "f:" file
  CPoint dropAt;
  bool acceptDrop = true;
};

// A memory context over a colour bitmap filled with one colour.
class Surface {
 public:
  Surface(int width, int height, CColor paper);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  win::COLORREF at(int x, int y) const { return win::GetPixel(dc, x, y); }
  bool is(int x, int y, CColor c) const { return at(x, y) == MakeColorRef(c); }

  win::HDC dc;
  win::HBITMAP bitmap;
  win::HGDIOBJ old;
};

inline constexpr CColor kPaper{200, 200, 200, 255};
inline constexpr CColor kRedish{220, 30, 30, 255};
inline constexpr CColor kBluish{30, 30, 220, 255};
inline constexpr CColor kGreenish{30, 200, 30, 255};

// A captioned host window at (100, 60) on the headless screen, so that screen, window and
// client coordinates all differ.
class HostWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The screen position of a client point of the frame window.
  win::POINT screenOf(CFrame* frame, int x, int y) const;

  win::HWND host = nullptr;
};

}  // namespace toolkit_tests
