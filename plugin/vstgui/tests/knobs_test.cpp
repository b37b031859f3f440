// Knobs, sliders and the level meter: handle geometry, what each value draws, read by
// pixels, and scripted drags, keys and wheel turns.
#include <gtest/gtest.h>

#include <functional>

#include "control_fixture.h"
#include "vstgui/CAnimKnob.h"
#include "vstgui/CHorizontalSlider.h"
#include "vstgui/CKnob.h"
#include "vstgui/CVerticalSlider.h"
#include "vstgui/CVuMeter.h"

using namespace toolkit_tests;

namespace {

constexpr std::int32_t kTag = 7;
const CRect kKnobArea(10, 10, 51, 51);  // 41 x 41: radius 20.5

// The controls are built with a null listener and get connected to the recorders through place().
// Pictures go through keep(), so the tests do not forget them one by one.
class KnobsTest : public ControlFixture {
 protected:
  void TearDown() override {
    // Puts circular dragging back, so that mode 2 from a linear test does not carry over.
    editor.setKnobMode(0);
    ControlFixture::TearDown();
  }
  // 20 x 100 at (10, 10), the value growing upwards; a 20 x 10 handle in image 5's colour
  // on a background in image 0's.
  CVerticalSlider* verticalSlider() {
    // The handle has 100 - 10 = 90 pixels to travel, so one pixel is 1/90 of the range; at 0.5 its
    // top edge is at 10 + 45 = 55.
    return new CVerticalSlider(CRect(10, 10, 30, 110), nullptr, kTag, CPoint(0, 0), 100,
                               keep(plainBitmap(20, 10, imageColour(5))), keep(plainBitmap(20, 100, imageColour(0))));
  }
  CHorizontalSlider* horizontalSlider() {
    return new CHorizontalSlider(CRect(10, 10, 110, 30), nullptr, kTag, CPoint(0, 0), 100,
                                 keep(plainBitmap(10, 20, imageColour(5))), keep(plainBitmap(100, 20, imageColour(0))));
  }
};

// Starts inside out, so the first pixel added sets all four sides. A box that got none keeps right
// at -1 and counts as empty.
struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};

}  // namespace

TEST_F(KnobsTest, HandleFollowsTheAnglesAndBack) {
  // The handle point runs on a circle of radius 20.5 less an inset of 3, that is 17.5. At 0.5 this
  // gives y = 20.5 - 17.5 = 3; at 0 the 225 degrees give 20.5 - 12.4 across and 20.5 + 12.4 down,
  // rounded to (8, 33).
  auto* knob = new CKnob(kKnobArea, nullptr, kTag, nullptr, nullptr);
  struct ToPoint {
    float value;
    CPoint point;
  } toPoint[] = {
      {0.f, CPoint(8, 33)},   // 225 degrees: lower left
      {0.5f, CPoint(21, 3)},  // straight up
      {1.f, CPoint(33, 33)},  // -45 degrees: lower right
  };
  for (const ToPoint& c : toPoint) {
    knob->setValue(c.value);
    CPoint p;
    knob->valueToPoint(p);
    EXPECT_EQ(p, c.point) << c.value;
  }
  // The range runs 270 degrees clockwise from 225. Straight left is 180 degrees, so (225 - 180) /
  // 270 = 1/6, and straight right is 225 / 270 = 5/6. The remaining 90 degrees at the bottom are
  // split in the middle between the two ends.
  struct FromPoint {
    CPoint point;
    float value;
  } fromPoint[] = {
      {CPoint(20, 0), 0.5f},       {CPoint(0, 20), 1.f / 6.f},
      {CPoint(41, 20), 5.f / 6.f}, {CPoint(15, 41), 0.f},  // dead zone, next to the start
      {CPoint(26, 41), 1.f},                               // dead zone, next to the end
  };
  for (FromPoint& c : fromPoint)
    EXPECT_NEAR(knob->valueFromPoint(c.point), c.value, 0.02f) << c.point.h << "," << c.point.v;

  // A quarter turn anticlockwise from the right.
  knob->setStartAngle(0.f);
  // A positive range turns anticlockwise, against the default direction: 0 points right, and 1, a
  // quarter turn on, points up.
  knob->setRangeAngle(1.5707964f);
  CPoint up(20, 0);
  EXPECT_NEAR(knob->valueFromPoint(up), 1.f, 0.03f);
  knob->setValue(0.f);
  CPoint p;
  knob->valueToPoint(p);
  EXPECT_EQ(p, CPoint(38, 21));
  // This knob was not added to a frame, so the test forgets it.
  knob->forget();
}

TEST_F(KnobsTest, DrawnHandleLiesTowardTheValue) {
  struct Case {
    float value;
    bool top, left;  // the half each way where the handle colour shows
  } cases[] = {{0.f, false, true}, {1.f, false, false}, {0.5f, true, false}};
  for (const Case& c : cases) {
    auto* knob = place(new CKnob(kKnobArea, nullptr, kTag, nullptr, nullptr));
    knob->setValue(c.value);
    knob->setDirty();
    redraw();
    Box white, grey;
    for (int y = kKnobArea.top; y < kKnobArea.bottom; ++y)
      for (int x = kKnobArea.left; x < kKnobArea.right; ++x) {
        // White is the handle and grey its shadow; a pixel of another colour is passed over before
        // either box grows.
        Box& box = pixel(x, y) == MakeColorRef(kColorWhite) ? white : grey;
        if (pixel(x, y) != MakeColorRef(kColorWhite) && pixel(x, y) != MakeColorRef(kColorGrey)) continue;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
    ASSERT_FALSE(white.empty()) << c.value;
    ASSERT_FALSE(grey.empty()) << c.value << ": the shadow";
    const int midX = kKnobArea.left + 20, midY = kKnobArea.top + 20;
    if (c.top) {
      EXPECT_LE(white.bottom, midY) << c.value;
      EXPECT_LT(white.top, midY - 10) << c.value;
    } else {
      EXPECT_GE(white.top, midY - 1) << c.value;
      EXPECT_GT(white.bottom, midY + 10) << c.value;
    }
    // At 0.5 the handle stands upright near the middle, so neither left nor right is checked then.
    if (c.left) {
      EXPECT_LE(white.right, midX + 1) << c.value;
    } else if (!c.top) {
      EXPECT_GE(white.left, midX - 1) << c.value;
    }
    EXPECT_EQ(grey.left, white.left - 1) << c.value << ": the shadow one pixel left";
    frame->removeView(knob);
    // The empty frame is painted so that the next scan does not pick up this handle's pixels.
    frame->setDirty();
    redraw();
  }
}

TEST_F(KnobsTest, HandleBitmapIsCentredOnTheHandlePoint) {
  CBitmap* handle = keep(plainBitmap(6, 6, imageColour(3)));
  auto* knob = place(new CKnob(kKnobArea, nullptr, kTag, nullptr, handle));
  knob->setValue(0.5f);
  CPoint point;
  knob->valueToPoint(point);
  EXPECT_EQ(point, CPoint(21, 5)) << "inset 6 / 2 + 2.5, truncated: 5";
  knob->setDirty();
  redraw();
  // The point (21, 5) is relative to the knob; adding the knob's corner and taking off half of the
  // 6 x 6 bitmap gives 28 and 12 for its top left pixel.
  const int left = kKnobArea.left + 21 - 3, top = kKnobArea.top + 5 - 3;
  EXPECT_EQ(imageAt(left, top), 3);
  EXPECT_EQ(imageAt(left + 5, top + 5), 3);
  EXPECT_EQ(imageAt(left + 6, top + 6), -1);
  EXPECT_EQ(imageAt(left - 1, top), -1);

  // Set again while the knob holds its only reference.
  CBitmap* own = plainBitmap(6, 6, imageColour(4));
  knob->setHandleBitmap(own);
  own->forget();
  // Old and new bitmap are the same object here, so a setter that let go of the old one before
  // taking the new one would free it.
  knob->setHandleBitmap(own);
  knob->setDirty();
  redraw();
  EXPECT_EQ(imageAt(left, top), 4);

  // Without a handle bitmap the inset is 3 again.
  knob->setHandleBitmap(nullptr);
  knob->valueToPoint(point);
  EXPECT_EQ(point, CPoint(21, 3));
}

TEST_F(KnobsTest, LinearDragReanchorsWhenShiftChanges) {
  namespace h = win::headless;
  editor.setKnobMode(2);
  auto* knob = place(new CKnob(kKnobArea, nullptr, kTag, nullptr, nullptr));
  knob->setValue(0.2f);
  knob->setDirty();
  redraw();
  win::POINT p = screenOf(frame, 30, 30);
  // The later moves carry delays, so they arrive one after another while the knob is following the
  // press.
  h::MoveTo(p.x, p.y);
  h::Press(h::Button::Left);
  h::MoveTo(p.x + 50, p.y, 20);  // + 50 / 200
  h::QueueInput(keyEvent(h::InputEvent::Type::KeyDown, win::VK_SHIFT), 20);
  // The first 50 pixels bring 0.2 to 0.45. Shift makes that value and position the new starting
  // point, and 150 more pixels at the finer 300 add 0.5, which gives 0.95.
  h::MoveTo(p.x + 200, p.y, 20);  // + 150 / 300 from where Shift went down
  h::Release(h::Button::Left, 20);
  h::QueueInput(keyEvent(h::InputEvent::Type::KeyUp, win::VK_SHIFT));
  ASSERT_TRUE(h::RunUntilIdle());
  EXPECT_NEAR(knob->getValue(), 0.95f, 0.01f);
  for (float v : listener.values) EXPECT_LE(v, 0.951f) << "no jump when Shift went down";
}

TEST_F(KnobsTest, CircularDragStopsAtTheEndInsteadOfCrossingTheDeadZone) {
  auto* knob = place(new CKnob(kKnobArea, nullptr, kTag, nullptr, nullptr));
  // Left, top, right, lower right, then across the bottom to the lower left.
  gesture({CPoint(10, 30), CPoint(30, 10), CPoint(51, 30), CPoint(36, 51), CPoint(25, 51)});
  // Within the knob the first point is (0, 20), worth 1/6, and the last is (15, 41), which by
  // itself would mean 0. A drag may not jump from the maximum to the minimum, so the value stays
  // at 1.
  EXPECT_FLOAT_EQ(knob->getValue(), 1.f);
  ASSERT_FALSE(listener.values.empty());
  EXPECT_NEAR(listener.values.front(), 1.f / 6.f, 0.02f);
  EXPECT_FLOAT_EQ(listener.values.back(), 1.f);
  for (float v : listener.values) EXPECT_GT(v, 0.1f) << "never back at the minimum";
  EXPECT_EQ(editor.log, "begin 7;end 7;");
}

TEST_F(KnobsTest, LinearDragFollowsRightAndUp) {
  // In linear mode 200 pixels cover the range, with right and up counting as plus and left as
  // minus: up 40 and left 10 is 30 / 200 = 0.15 on top of 0.2. A result past 1, such as 0.2 + 200
  // / 200, is held there.
  struct Case {
    const char* name;
    std::int32_t knobMode;
    std::vector<int> held;
    std::vector<CPoint> path;
    float expected;
  } cases[] = {
      {"linear, right 100", 2, {}, {CPoint(30, 30), CPoint(80, 30), CPoint(130, 30)}, 0.7f},
      {"linear, up 40 and left 10", 2, {}, {CPoint(30, 30), CPoint(20, -10)}, 0.35f},
      {"linear with shift: 300 pixels for the range",
       2,
       {win::VK_SHIFT},
       {CPoint(30, 30), CPoint(130, 30)},
       0.2f + 1.f / 3.f},
      {"Alt makes a circular knob linear", 0, {win::VK_MENU}, {CPoint(30, 30), CPoint(130, 30)}, 0.7f},
      {"bounced at the maximum", 2, {}, {CPoint(30, 30), CPoint(230, 30)}, 1.f},
  };
  for (const Case& c : cases) {
    editor.setKnobMode(c.knobMode);
    auto* knob = place(new CKnob(kKnobArea, nullptr, kTag, nullptr, nullptr));
    knob->setValue(0.2f);
    knob->setDirty();
    redraw();
    gesture(c.path, 20, c.held);
    EXPECT_NEAR(knob->getValue(), c.expected, 0.01f) << c.name;
    EXPECT_EQ(editor.log, "begin 7;end 7;") << c.name;
    frame->removeView(knob);
  }
}

TEST_F(KnobsTest, ArrowKeysAndWheelStepInsideABracket) {
  // An arrow key or a wheel notch is a step of 0.1, and Shift makes a key step 0.01. Values are
  // held within 0 and 1, so 20 notches back from 0.5 end at 0. An arrow that changes nothing, as
  // at the minimum, is answered with 1 but makes no report and no bracket.
  struct Case {
    const char* name;
    unsigned char virt;  // 0: a wheel turn of `distance`
    unsigned char modifier;
    float distance;
    float start;
    float expected;
    std::int32_t answer;
    bool reported;
  } cases[] = {
      {"up", VKEY_UP, 0, 0.f, 0.5f, 0.6f, 1, true},
      {"left", VKEY_LEFT, 0, 0.f, 0.5f, 0.4f, 1, true},
      {"right with shift", VKEY_RIGHT, MODIFIER_SHIFT, 0.f, 0.5f, 0.51f, 1, true},
      {"down at the minimum", VKEY_DOWN, 0, 0.f, 0.f, 0.f, 1, false},
      {"another key", VKEY_RETURN, 0, 0.f, 0.5f, 0.5f, -1, false},
      {"wheel two notches", 0, 0, 2.f, 0.5f, 0.7f, 1, true},
      {"wheel far back", 0, 0, -20.f, 0.5f, 0.f, 1, true},
  };
  std::function<CControl*()> makers[] = {
      [] { return new CKnob(kKnobArea, nullptr, kTag, nullptr, nullptr); },
      [this] { return verticalSlider(); },
  };
  // Knob and slider have to answer alike, so both run through the same table.
  for (auto& make : makers) {
    CControl* control = place(make());
    EXPECT_TRUE(control->wantsFocus());
    for (const Case& c : cases) {
      control->setValue(c.start);
      // A dirty control reports even an unchanged value, so the mark left by setValue is cleared;
      // otherwise "down at the minimum" could report.
      control->setDirty(false);
      listener.values.clear();
      editor.log.clear();
      if (c.virt) {
        VstKeyCode key{0, c.virt, c.modifier};
        EXPECT_EQ(control->onKeyDown(key), c.answer) << c.name;
      } else {
        EXPECT_TRUE(control->onWheel(nullptr, CPoint(20, 20), c.distance)) << c.name;
      }
      EXPECT_NEAR(control->getValue(), c.expected, 1e-5f) << c.name;
      EXPECT_EQ(listener.values.size(), c.reported ? 1u : 0u) << c.name;
      EXPECT_EQ(editor.log, c.reported ? "begin 7;end 7;" : "") << c.name;
    }
    control->setMouseEnabled(false);
    EXPECT_FALSE(control->onWheel(nullptr, CPoint(20, 20), 1.f)) << "mouse handling off";
    frame->removeView(control);
  }
}

TEST_F(KnobsTest, AnimatedKnobShowsTheImageOfItsValue) {
  // Five images put the picture at value * 4: 0.6 gives 2.4 and so image 2. The inverse order
  // counts from the other end, so 0.25 shows 4 - 1 = 3.
  struct Case {
    float value;
    bool inverse;
    int image;
  } cases[] = {{0.f, false, 0}, {0.5f, false, 2}, {0.6f, false, 2}, {1.f, false, 4}, {0.25f, true, 3}};
  for (const Case& c : cases) {
    auto* knob = place(new CAnimKnob(CRect(10, 10, 30, 30), nullptr, kTag, keep(stackedBitmap(20, 20, 5))));
    knob->setInverseBitmap(c.inverse);
    knob->setValue(c.value);
    knob->setDirty();
    redraw();
    EXPECT_EQ(imageAt(15, 15), c.image) << c.value;
    frame->removeView(knob);
  }
  auto* knob = place(new CAnimKnob(CRect(10, 10, 30, 30), nullptr, kTag, keep(stackedBitmap(20, 20, 5))));
  knob->setValue(0.5f);
  // Redrawing clears the dirty mark, so what isDirty tells afterwards comes from the next setValue
  // alone.
  knob->setDirty();
  redraw();
  knob->setValue(0.501f);
  EXPECT_FALSE(knob->isDirty()) << "the handle point has not moved";
  knob->setValue(0.9f);
  EXPECT_TRUE(knob->isDirty());
  EXPECT_TRUE(knob->isTypeOf("CAnimKnob"));
  EXPECT_TRUE(knob->isTypeOf("CKnob"));
}

TEST_F(KnobsTest, SliderHandleSitsAtItsValue) {
  // From 20 to 90 in the parent's coordinates, with the handle's travel given by its ends.
  auto between = [this] {
    return new CHorizontalSlider(CRect(10, 10, 110, 30), nullptr, kTag, 20, 90,
                                 keep(plainBitmap(10, 20, imageColour(5))), keep(plainBitmap(100, 20, imageColour(0))));
  };
  auto vertical = [this] { return verticalSlider(); };
  auto horizontal = [this] { return horizontalSlider(); };
  struct Case {
    const char* name;
    std::function<CSlider*()> make;
    bool vertical;
    float value;
    CPoint handleStart;  // first handle pixel along the axis; the pixel before is background
  } cases[] = {
      {"vertical at 0: bottom", vertical, true, 0.f, CPoint(20, 100)},
      {"vertical at 0.5", vertical, true, 0.5f, CPoint(20, 55)},
      {"vertical at 1: top", vertical, true, 1.f, CPoint(20, 10)},
      {"vertical beyond 1 stays inside", vertical, true, 1.5f, CPoint(20, 10)},
      {"horizontal at 0: left", horizontal, false, 0.f, CPoint(10, 20)},
      {"horizontal at 1: right", horizontal, false, 1.f, CPoint(100, 20)},
      {"between two positions at 0", between, false, 0.f, CPoint(20, 20)},
      {"between two positions at 1", between, false, 1.f, CPoint(90, 20)},
  };
  for (const Case& c : cases) {
    CSlider* slider = c.make();
    place(slider);
    slider->setValue(c.value);
    slider->setDirty();
    redraw();
    EXPECT_EQ(imageAt(c.handleStart.h, c.handleStart.v), 5) << c.name;
    const CPoint end =
        c.vertical ? CPoint(c.handleStart.h, c.handleStart.v + 9) : CPoint(c.handleStart.h + 9, c.handleStart.v);
    EXPECT_EQ(imageAt(end.h, end.v), 5) << c.name;
    const CPoint before =
        c.vertical ? CPoint(c.handleStart.h, c.handleStart.v - 1) : CPoint(c.handleStart.h - 1, c.handleStart.v);
    const CPoint after = c.vertical ? CPoint(end.h, end.v + 1) : CPoint(end.h + 1, end.v);
    // At the ends one neighbour falls outside the slider, for example y = 9 for the vertical one
    // at value 1, and there is no background to check there.
    for (CPoint p : {before, after})
      if (slider->size.pointInside(p)) {
        EXPECT_EQ(imageAt(p.h, p.v), 0) << c.name << ": background beside the handle";
      }
    EXPECT_TRUE(slider->isTypeOf(c.vertical ? "CVerticalSlider" : "CHorizontalSlider")) << c.name;
    EXPECT_TRUE(slider->isTypeOf("CSlider")) << c.name;
    frame->removeView(slider);
  }
}

TEST_F(KnobsTest, SliderDrags) {
  // A free click puts the handle's middle under the pointer: y = 60 means a top edge at 55 and so
  // 0.5. In the grip case the handle at 0 is taken in its middle, y = 105, and 45 pixels up are 45
  // / 90 = 0.5. With Shift the same 45 pixels count a tenth, 0.05.
  struct Case {
    const char* name;
    bool freeClick;
    std::vector<int> held;
    std::vector<CPoint> path;
    std::vector<float> reports;
    float expected;
    const char* log;
  } cases[] = {
      {"free click jumps, then follows",
       true,
       {},
       {CPoint(20, 60), CPoint(20, 15)},
       {0.5f, 1.f},
       1.f,
       "begin 7;end 7;"},
      {"past the end is bounced", true, {}, {CPoint(20, 60), CPoint(20, -40)}, {0.5f, 1.f}, 1.f, "begin 7;end 7;"},
      {"without free click a press beside the handle does nothing",
       false,
       {},
       {CPoint(20, 50), CPoint(20, 15)},
       {},
       0.f,
       ""},
      // Taking the focus marks the slider dirty, so an unchanged first value is reported.
      {"without free click the handle keeps its grip",
       false,
       {},
       {CPoint(20, 105), CPoint(20, 60)},
       {0.f, 0.5f},
       0.5f,
       "begin 7;end 7;"},
      // With Shift from the press the handle does not jump; it moves a tenth as far.
      {"shift moves a tenth as far",
       true,
       {win::VK_SHIFT},
       {CPoint(20, 60), CPoint(20, 15)},
       {0.f, 0.05f},
       0.05f,
       "begin 7;end 7;"},
  };
  for (const Case& c : cases) {
    CSlider* slider = place(verticalSlider());
    slider->setFreeClick(c.freeClick);
    gesture(c.path, 20, c.held);
    // Stops the test on a wrong count, since the loop below indexes both lists.
    ASSERT_EQ(listener.distinct().size(), c.reports.size()) << c.name;
    for (std::size_t i = 0; i < c.reports.size(); ++i)
      EXPECT_NEAR(listener.distinct()[i], c.reports[i], 1e-5f) << c.name;
    EXPECT_NEAR(slider->getValue(), c.expected, 1e-5f) << c.name;
    EXPECT_EQ(editor.log, c.log) << c.name;
    frame->removeView(slider);
  }
}

TEST_F(KnobsTest, MeterLightsWholeLedsAndDecays) {
  // Ten LEDs over 100 pixels are 10 pixels each, and the value is rounded to whole LEDs: 5.7
  // lights six, from y = 50 down to 109, and 0.4 lights none. Image 1 is the lit picture and image
  // 0 the unlit one.
  struct Case {
    const char* name;
    std::int32_t style;
    float value;
    CPoint off, on;  // a pixel of each part at the boundary; no lit part when on is (-1, -1)
  } cases[] = {
      {"vertical at 0.57: six LEDs from the bottom", 0, 0.57f, CPoint(15, 49), CPoint(15, 50)},
      {"vertical at 0.04: none", 0, 0.04f, CPoint(15, 109), CPoint(-1, -1)},
      {"horizontal at 0.57: six LEDs from the left", 1, 0.57f, CPoint(70, 15), CPoint(69, 15)},
  };
  for (const Case& c : cases) {
    const bool horizontal = c.style & 1;
    const CRect area = horizontal ? CRect(10, 10, 110, 20) : CRect(10, 10, 20, 110);
    const int w = area.width(), h = area.height();
    auto* meter = new CVuMeter(area, keep(plainBitmap(w, h, imageColour(1))), keep(plainBitmap(w, h, imageColour(0))),
                               10, c.style);
    place(meter);
    meter->setDecreaseStepValue(1.f);  // no decay: the value shows at once
    meter->setValue(c.value);
    redraw();
    EXPECT_EQ(imageAt(c.off.h, c.off.v), 0) << c.name;
    if (c.on.h >= 0) {
      EXPECT_EQ(imageAt(c.on.h, c.on.v), 1) << c.name;
    }
    frame->removeView(meter);
  }

  auto* meter = new CVuMeter(CRect(10, 10, 20, 110), keep(plainBitmap(10, 100, imageColour(1))),
                             keep(plainBitmap(10, 100, imageColour(0))), 10, 0);
  place(meter);
  meter->setValue(1.f);
  redraw();
  EXPECT_EQ(imageAt(15, 10), 1) << "full";
  // With the default step, falling from 1 to 0 takes ten draws, one LED at a time from the top.
  // After the first draw y = 19 is unlit and y = 20 still lit. The meter stays dirty until it
  // arrives, which is what gets it drawn again.
  meter->setValue(0.f);
  for (int step = 1; step <= 10; ++step) {
    ASSERT_TRUE(meter->isDirty()) << step;
    redraw();
    EXPECT_EQ(imageAt(15, 10 + 10 * step - 1), 0) << "step " << step;
    if (step < 10) {
      EXPECT_EQ(imageAt(15, 10 + 10 * step), 1) << "step " << step;
    }
  }
  EXPECT_FALSE(meter->isDirty()) << "decayed to the value";
  EXPECT_TRUE(meter->isTypeOf("CVuMeter"));
}

TEST_F(KnobsTest, MissingPicturesDrawOnlyTheDrawnHandle) {
  // The bitmap object exists but has no picture loaded. Each control has to leave the paper colour
  // showing at the point read, and the drag only has to run through, as nothing is checked after
  // it.
  CBitmap* missing = keep(new CBitmap(4242));
  ASSERT_FALSE(missing->isLoaded());
  std::function<CControl*()> makers[] = {
      [missing] { return new CAnimKnob(CRect(10, 10, 30, 30), nullptr, kTag, missing); },
      [missing] {
        return new CVerticalSlider(CRect(10, 10, 30, 110), nullptr, kTag, CPoint(0, 0), 100, missing, missing);
      },
      [missing] { return new CVuMeter(CRect(10, 10, 30, 110), missing, missing, 10, 0); },
      [] { return new CVuMeter(CRect(10, 10, 30, 110), nullptr, nullptr, 10, 0); },
  };
  for (auto& make : makers) {
    CControl* control = place(make());
    control->setValue(0.5f);
    control->setDirty();
    redraw();
    EXPECT_EQ(pixel(20, 20), MakeColorRef(kPaper));
    gesture({CPoint(20, 20), CPoint(20, 25)});
    frame->removeView(control);
  }
}
