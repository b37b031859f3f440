#pragma once
// What the control tests share: pictures of stacked images whose colour names the image,
// a listener that records reports, an editor that records edit brackets and redraws the
// frame at each idle, and a frame on the headless host window driven by scripted input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit_test_support.h"
#include "vst/AEffGUIEditor.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CControl.h"
#include "vstgui/COffscreenContext.h"
#include "win/input.h"
#include "win/testing/headless.h"

namespace toolkit_tests {

// Image i of a picture is filled with this colour; `imageOf` reads i back, -1 for any
// colour that is not an image's.
inline CColor imageColour(int image) { return CColor{static_cast<std::uint8_t>(10 + 20 * image), 90, 160, 255}; }
inline int imageOf(win::COLORREF c) {
  const int red = static_cast<int>(c & 0xFF), green = static_cast<int>((c >> 8) & 0xFF),
            blue = static_cast<int>((c >> 16) & 0xFF);
  if (green != 90 || blue != 160 || red < 10 || (red - 10) % 20 != 0) return -1;
  return (red - 10) / 20;
}

// `images` images of width x height, stacked top to bottom, or left to right when
// `across`. The caller owns the one reference.
inline CBitmap* stackedBitmap(int width, int height, int images, bool across = false) {
  const int w = across ? width * images : width, h = across ? height : height * images;
  auto* bitmap = new CBitmap(static_cast<CFrame*>(nullptr), w, h);
  auto* base = new COffscreenContext(static_cast<CFrame*>(nullptr), 1, 1);
  auto* into = new COffscreenContext(base, bitmap, true);
  for (int i = 0; i < images; ++i) {
    into->setFillColor(imageColour(i));
    CRect block = across ? CRect(i * width, 0, (i + 1) * width, height) : CRect(0, i * height, width, (i + 1) * height);
    into->drawRect(block, kDrawFilled);
  }
  into->forget();
  base->forget();
  return bitmap;
}

// One colour all over; the caller owns the one reference.
inline CBitmap* plainBitmap(int width, int height, CColor colour) {
  auto* bitmap = new CBitmap(static_cast<CFrame*>(nullptr), width, height);
  auto* base = new COffscreenContext(static_cast<CFrame*>(nullptr), 1, 1);
  auto* into = new COffscreenContext(base, bitmap, true);
  into->setFillColor(colour);
  into->drawRect(CRect(0, 0, width, height), kDrawFilled);
  into->forget();
  base->forget();
  return bitmap;
}

class ReportingListener : public CControlListener {
 public:
  void valueChanged(CDrawContext*, CControl* control) override { values.push_back(control->getValue()); }
  std::int32_t controlModifierClicked(CDrawContext*, CControl*, std::int32_t buttons) override {
    modifierButtons.push_back(buttons);
    return modifierAnswer;
  }
  // The reports with repeats of one value folded, as a tracking loop may repeat them.
  std::vector<float> distinct() const {
    std::vector<float> out;
    for (float v : values)
      if (out.empty() || out.back() != v) out.push_back(v);
    return out;
  }
  std::vector<float> values;
  std::vector<std::int32_t> modifierButtons;
  std::int32_t modifierAnswer = 0;
};

class BracketEditor : public AEffGUIEditor {
 public:
  BracketEditor() : AEffGUIEditor(nullptr) {}
  void attach(CFrame* f) { frame = f; }
  void beginEdit(VstInt32 index) override { log += "begin " + std::to_string(index) + ";"; }
  void endEdit(VstInt32 index) override { log += "end " + std::to_string(index) + ";"; }
  std::string log;
};

class ControlFixture : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    frame = new CFrame(CRect(0, 0, 200, 120), host, &editor);
    frame->setBackgroundColor(kPaper);
    editor.attach(frame);
  }
  void TearDown() override {
    editor.attach(nullptr);
    frame->forget();
    for (CBitmap* b : bitmaps) b->forget();
    HostWindowTest::TearDown();
  }
  // Keeps one reference until the test ends.
  CBitmap* keep(CBitmap* bitmap) {
    bitmaps.push_back(bitmap);
    return bitmap;
  }
  // Adds the control, draws it and starts with clean records.
  template <class C>
  C* place(C* control) {
    frame->addView(control);
    control->setListener(&listener);
    EXPECT_TRUE(win::headless::RunUntilIdle());
    redraw();  // the frame paints only once; later controls are drawn by the idle update
    listener = ReportingListener{};
    editor.log.clear();
    return control;
  }
  // Redraws what changed, as an editor idle would.
  void redraw() { frame->idle(); }
  win::COLORREF pixel(int x, int y) const { return win::headless::PixelAt(frame->getSystemWindow(), x, y); }
  int imageAt(int x, int y) const { return imageOf(pixel(x, y)); }

  // A key going down or up, for scripts.
  static win::headless::InputEvent keyEvent(win::headless::InputEvent::Type type, int vk) {
    win::headless::InputEvent event;
    event.type = type;
    event.vk = vk;
    return event;
  }

  // Press at the first point, move through the others 20 ms apart, release after `hold`
  // ms more; frame coordinates. Keys in `held` are down for the whole gesture.
  void gesture(const std::vector<CPoint>& path, win::DWORD hold = 20, const std::vector<int>& held = {}) {
    namespace h = win::headless;
    for (int vk : held) h::QueueInput(keyEvent(h::InputEvent::Type::KeyDown, vk));
    win::POINT p = screenOf(frame, path.front().h, path.front().v);
    h::MoveTo(p.x, p.y);
    h::Press(h::Button::Left);
    for (std::size_t i = 1; i < path.size(); ++i) {
      p = screenOf(frame, path[i].h, path[i].v);
      h::MoveTo(p.x, p.y, 20);
    }
    h::Release(h::Button::Left, hold);
    for (int vk : held) h::QueueInput(keyEvent(h::InputEvent::Type::KeyUp, vk));
    EXPECT_TRUE(h::RunUntilIdle());
  }

  BracketEditor editor;
  ReportingListener listener;
  CFrame* frame = nullptr;
  std::vector<CBitmap*> bitmaps;
};

}  // namespace toolkit_tests
