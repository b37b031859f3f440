// Buttons, switches and bitmap controls: the image each value shows, read by pixels, and
// what scripted presses and drags report inside their edit brackets.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "control_fixture.h"
#include "vstgui/CAutoAnimation.h"
#include "vstgui/CHorizontalSwitch.h"
#include "vstgui/CKickButton.h"
#include "vstgui/CMovieBitmap.h"
#include "vstgui/CMovieButton.h"
#include "vstgui/COnOffButton.h"
#include "vstgui/CRockerSwitch.h"
#include "vstgui/CSpecialDigit.h"
#include "vstgui/CSplashScreen.h"
#include "vstgui/CVerticalSwitch.h"

using namespace toolkit_tests;

namespace {

// Shows up in the editor's log, where one complete edit reads "begin 12;end 12;".
constexpr std::int32_t kTag = 12;
// Every control here sits at (10, 10), 20 x 20 unless a case says otherwise.
const CRect kArea(10, 10, 30, 30);

class ButtonsTest : public ControlFixture {
 protected:
  // Builds a picture whose images can be told apart by colour. With across they lie side by side,
  // as the horizontal switch needs them. The result goes through keep(), so the tests do not
  // release it themselves.
  CBitmap* stack(int images, bool across = false, int w = 20, int h = 20) {
    return keep(stackedBitmap(w, h, images, across));
  }
};

}  // namespace

// Each row builds a fresh control, draws it once and reads back which image appeared, so a new
// control or value only needs another row.
TEST_F(ButtonsTest, EachValueShowsItsImage) {
  struct Case {
    const char* name;
    std::function<CControl*()> make;
    float value;
    int image;         // at (12, 12); -1: the frame's paper shows
    float valueAfter;  // what the control holds after drawing
  };
  auto onOff = [this] { return new COnOffButton(kArea, nullptr, kTag, stack(2)); };
  auto kick = [this] { return new CKickButton(kArea, nullptr, kTag, stack(2)); };
  auto movie3 = [this] { return new CMovieBitmap(kArea, nullptr, kTag, stack(3)); };
  auto movieButton = [this] { return new CMovieButton(kArea, nullptr, kTag, stack(2)); };
  auto vertical = [this] { return new CVerticalSwitch(kArea, nullptr, kTag, stack(4)); };
  auto horizontal = [this] { return new CHorizontalSwitch(kArea, nullptr, kTag, stack(4, true)); };
  auto rocker = [this] { return new CRockerSwitch(kArea, nullptr, kTag, stack(3), CPoint(0, 0), 0); };
  // Returns a maker rather than a control, so that the open state is fixed per row while the
  // control is still built inside the loop.
  auto animation = [this](bool open) {
    return [this, open] {
      auto* a = new CAutoAnimation(kArea, nullptr, kTag, stack(3));
      if (open) a->openWindow();
      return a;
    };
  };
  // The rows fit rounding to the nearest image. With three images, 0.74 * 2 + 0.5 = 1.98 gives
  // image 1 and 0.75 gives 2; with four, 0.34 * 3 + 0.5 = 1.52 gives 1. The rocker shows image
  // value + 1, and the animation's value is a pixel offset, so 20 is the second image. A movie
  // bitmap brings 1.5 down to 1 but keeps -0.5 as it is.
  const Case cases[] = {
      {"on/off at 0", onOff, 0.f, 0, 0.f},
      {"on/off at 1", onOff, 1.f, 1, 1.f},
      {"on/off at 0.3 is on", onOff, 0.3f, 1, 0.3f},
      {"kick at 0", kick, 0.f, 0, 0.f},
      {"kick at 1", kick, 1.f, 1, 1.f},
      {"kick beyond the range is bounced", kick, 3.f, 1, 1.f},
      {"movie at 0", movie3, 0.f, 0, 0.f},
      {"movie at 0.74", movie3, 0.74f, 1, 0.74f},
      {"movie at 0.75", movie3, 0.75f, 2, 0.75f},
      {"movie at 1.5 holds 1", movie3, 1.5f, 2, 1.f},
      {"movie below 0", movie3, -0.5f, 0, -0.5f},
      {"movie button at 0", movieButton, 0.f, 0, 0.f},
      {"movie button at 1", movieButton, 1.f, 1, 1.f},
      {"vertical switch at 0", vertical, 0.f, 0, 0.f},
      {"vertical switch at 0.34", vertical, 0.34f, 1, 0.34f},
      {"vertical switch at 0.5", vertical, 0.5f, 2, 0.5f},
      {"vertical switch at 1", vertical, 1.f, 3, 1.f},
      {"horizontal switch at 0.34", horizontal, 0.34f, 1, 0.34f},
      {"horizontal switch at 1", horizontal, 1.f, 3, 1.f},
      {"rocker at -1", rocker, -1.f, 0, -1.f},
      {"rocker at 0", rocker, 0.f, 1, 0.f},
      {"rocker at 1", rocker, 1.f, 2, 1.f},
      {"closed animation draws nothing", animation(false), 20.f, -1, 20.f},
      {"open animation at pixel 20", animation(true), 20.f, 1, 20.f},
      {"open animation at pixel 40", animation(true), 40.f, 2, 40.f},
  };
  for (const Case& c : cases) {
    CControl* control = place(c.make());
    control->setValue(c.value);
    // Marked by hand, because a value equal to the one the control starts with might not count as
    // a change and would then not be drawn.
    control->setDirty();
    redraw();
    EXPECT_EQ(imageAt(12, 12), c.image) << c.name;
    // The right and bottom edges of kArea are exclusive: (29, 29) is the last pixel inside and
    // (30, 30) the first outside.
    EXPECT_EQ(imageAt(29, 29), c.image) << c.name << ": the whole view";
    EXPECT_EQ(imageOf(pixel(30, 30)), -1) << c.name << ": nothing beyond the view";
    EXPECT_FLOAT_EQ(control->getValue(), c.valueAfter) << c.name;
    EXPECT_FALSE(control->isDirty()) << c.name;
    frame->removeView(control);
    // Repaints the bare paper. Without it, the row for the closed animation would find the image
    // of an earlier control and fail.
    frame->setDirty();
    redraw();
  }
}

TEST_F(ButtonsTest, TransparencyLeavesTheWhiteOfAnImageOut) {
  // Wholly white, so with transparency on nothing of it may remain.
  CBitmap* white = keep(plainBitmap(20, 40, kColorWhite));
  auto* movie = place(new CMovieBitmap(kArea, nullptr, kTag, white));
  movie->setTransparency(true);
  movie->setDirty();
  redraw();
  EXPECT_EQ(pixel(15, 15), MakeColorRef(kPaper));
  // The same picture has to appear once transparency is off, which proves that the paper seen
  // before came from the colour key and not from a draw that never happened.
  movie->setTransparency(false);
  movie->setDirty();
  redraw();
  EXPECT_EQ(pixel(15, 15), MakeColorRef(kColorWhite));
}

TEST_F(ButtonsTest, ClassNamesAnswerForTheirChain) {
  CBitmap* b = stack(2);
  struct Case {
    // These controls never enter the frame, so the loop has to release each one with forget().
    CControl* control;
    const char* name;
  } cases[] = {
      {new COnOffButton(kArea, nullptr, 0, b), "COnOffButton"},
      {new CKickButton(kArea, nullptr, 0, b), "CKickButton"},
      {new CMovieBitmap(kArea, nullptr, 0, b), "CMovieBitmap"},
      {new CMovieButton(kArea, nullptr, 0, b), "CMovieButton"},
      {new CAutoAnimation(kArea, nullptr, 0, b), "CAutoAnimation"},
      {new CVerticalSwitch(kArea, nullptr, 0, b), "CVerticalSwitch"},
      {new CHorizontalSwitch(kArea, nullptr, 0, b), "CHorizontalSwitch"},
      {new CRockerSwitch(kArea, nullptr, 0, b, CPoint(0, 0), 0), "CRockerSwitch"},
      {new CSpecialDigit(kArea, nullptr, 0, 0, 1, nullptr, nullptr, 20, 20, b), "CSpecialDigit"},
      {new CSplashScreen(kArea, nullptr, 0, b, kArea), "CSplashScreen"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.control->isTypeOf(c.name)) << c.name;
    EXPECT_TRUE(c.control->isTypeOf("CControl")) << c.name;
    EXPECT_TRUE(c.control->isTypeOf("CView")) << c.name;
    // The name must be foreign to the control: CKickButton serves for all rows but its own, which
    // asks for CMovieBitmap instead.
    EXPECT_FALSE(c.control->isTypeOf(std::strcmp(c.name, "CKickButton") ? "CKickButton" : "CMovieBitmap")) << c.name;
    c.control->forget();
  }
}

// Image n of the strip stands for digit n, so the image found at each place is the digit drawn
// there. Short values get leading zeros: 42 in three digits reads 0, 4, 2.
TEST_F(ButtonsTest, DigitsSplitTheValueFromTheMostSignificant) {
  struct Case {
    std::int32_t digits;
    std::int32_t value;
    std::vector<int> shown;
  } cases[] = {
      {3, 42, {0, 4, 2}},
      {3, 5000, {9, 9, 9}},  // clamped to the maximum
      {2, -5, {0, 0}},
      {9, 1234567, {1, 2, 3, 4, 5, 6, 7}},  // at most seven digits
  };
  CBitmap* strip = keep(stackedBitmap(10, 12, 10));
  for (const Case& c : cases) {
    auto* digits = place(
        new CSpecialDigit(CRect(5, 5, 120, 20), nullptr, kTag, c.value, c.digits, nullptr, nullptr, 10, 12, strip));
    redraw();
    // The view starts at x 5 and digits are 10 wide, so digit 0 is read at its middle, x 10, and
    // digit 1 at x 20.
    for (std::size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_EQ(imageAt(5 + 10 * static_cast<int>(i) + 5, 10), c.shown[i]) << c.value << " digit " << i;
    // The place after the last digit has to show bare paper; for nine requested digits that is x
    // 80, where an eighth would stand.
    EXPECT_EQ(imageAt(5 + 10 * static_cast<int>(c.shown.size()) + 5, 10), -1) << c.value << ": no more digits";
    frame->removeView(digits);
    frame->setDirty();
    redraw();
  }
  // Given positions place each digit; the normalised value is value over the maximum.
  const std::int32_t xs[] = {100, 60}, ys[] = {80, 90};
  auto* placed = place(new CSpecialDigit(CRect(5, 5, 150, 110), nullptr, kTag, 37, 2, xs, ys, 10, 12, strip));
  redraw();
  EXPECT_EQ(imageAt(105, 85), 3);
  EXPECT_EQ(imageAt(65, 95), 7);
  // Two digits hold at most 99, which is the maximum behind the normalised value; 500 therefore
  // ends at 1.
  EXPECT_FLOAT_EQ(placed->getMax(), 99.f);
  EXPECT_FLOAT_EQ(placed->getNormValue(), 37.f / 99.f);
  placed->setValue(500.f);
  EXPECT_FLOAT_EQ(placed->getNormValue(), 1.f);
}

// Each row plays one gesture on a fresh control and compares the reported values, the final value
// and the editor's whole log.
TEST_F(ButtonsTest, PressesReportInsideOneBracket) {
  struct Case {
    const char* name;
    std::function<CControl*()> make;
    float start;
    std::vector<CPoint> path;  // press at the first point, release at the last
    std::vector<int> held;     // keys down during the gesture
    std::vector<float> reports;
    float end;
    const char* log;
  };
  const CPoint inside(20, 20), outside(60, 60);
  // The whole log is compared, so a second or nested bracket fails just like a missing one.
  const char* bracket = "begin 12;end 12;";
  // Takes the style per row and returns a maker, as the rocker does below.
  auto onOff = [this](std::int32_t style) {
    return [this, style] { return new COnOffButton(kArea, nullptr, kTag, stack(2), style); };
  };
  auto kick = [this] { return new CKickButton(kArea, nullptr, kTag, stack(2)); };
  auto movieButton = [this] { return new CMovieButton(kArea, nullptr, kTag, stack(2)); };
  // 20 x 40, four positions in bands of 10 pixels.
  auto vertical = [this] { return new CVerticalSwitch(CRect(10, 10, 30, 50), nullptr, kTag, stack(4, false, 20, 40)); };
  auto horizontal = [this] {
    return new CHorizontalSwitch(CRect(10, 10, 50, 30), nullptr, kTag, stack(4, true, 40, 20));
  };
  auto rocker = [this](std::int32_t style) {
    return [this, style] { return new CRockerSwitch(kArea, nullptr, kTag, stack(3), CPoint(0, 0), style); };
  };
  auto disabled = [this] {
    auto* b = new COnOffButton(kArea, nullptr, kTag, stack(2));
    b->setMouseEnabled(false);
    return b;
  };
  // In the vertical drag down, y 12 lies in band 0, which is already shown and reports nothing; 35
  // is 25 pixels down, band 2, so 2/3; 49 is band 3, so 1; and 80 is held at 1. Dragging up, y 0
  // lies above the view and is held at 0. The control-clicks are made in the last band, whose
  // value is 1, so the expected 0 and 0.5 cannot come from the pointer. A rocker gives -1 in its
  // upper or left half, 1 in the other, and returns to 0 at the end.
  const Case cases[] = {
      {"on/off turns on", onOff(0), 0.f, {inside}, {}, {1.f}, 1.f, bracket},
      {"on/off turns off, reporting first", onOff(1), 1.f, {inside}, {}, {0.f}, 0.f, bracket},
      {"on/off looks at the integer part", onOff(0), 0.6f, {inside}, {}, {1.f}, 1.f, bracket},
      {"mouse handling off", disabled, 0.f, {inside}, {}, {}, 0.f, ""},
      {"kick inside", kick, 0.f, {inside, inside}, {}, {1.f, 0.f}, 0.f, bracket},
      {"kick released outside", kick, 0.f, {inside, outside}, {}, {1.f, 0.f}, 0.f, bracket},
      {"movie button toggles on", movieButton, 0.f, {inside}, {}, {1.f}, 1.f, bracket},
      {"movie button toggles off", movieButton, 1.f, {inside}, {}, {0.f}, 0.f, bracket},
      // Held inside past an idle redraw, so that the way back to 0 differs from what is shown.
      {"movie button released outside",
       movieButton,
       0.f,
       {inside, inside, inside, inside, inside, inside, inside, outside},
       {},
       {1.f, 0.f},
       0.f,
       bracket},
      {"vertical switch dragged down",
       vertical,
       0.f,
       {{20, 12}, {20, 35}, {20, 49}, {20, 80}},
       {},
       {2.f / 3.f, 1.f},
       1.f,
       bracket},
      {"vertical switch dragged up past the top",
       vertical,
       1.f,
       {{20, 45}, {20, 22}, {20, 0}},
       {},
       {1.f / 3.f, 0.f},
       0.f,
       bracket},
      {"vertical switch control-click", vertical, 1.f, {{20, 45}}, {win::VK_CONTROL}, {0.f}, 0.f, bracket},
      {"horizontal switch control-click", horizontal, 1.f, {{45, 20}}, {win::VK_CONTROL}, {0.5f}, 0.5f, bracket},
      {"horizontal switch dragged right",
       horizontal,
       0.f,
       {{12, 20}, {25, 20}, {49, 20}},
       {},
       {1.f / 3.f, 1.f},
       1.f,
       bracket},
      {"vertical rocker", rocker(0), 0.f, {{20, 12}, {20, 28}, outside}, {}, {-1.f, 1.f, 0.f}, 0.f, bracket},
      {"horizontal rocker", rocker(1), 0.f, {{28, 20}, {12, 20}}, {}, {1.f, -1.f, 0.f}, 0.f, bracket},
  };
  for (const Case& c : cases) {
    CControl* control = place(c.make());
    control->setValue(c.start);
    control->setDirty();
    redraw();
    gesture(c.path, 20, c.held);
    // Compared through distinct(), because a control that is being tracked can report the same
    // value again until a redraw has shown it.
    EXPECT_EQ(listener.distinct(), c.reports) << c.name;
    EXPECT_FLOAT_EQ(control->getValue(), c.end) << c.name;
    EXPECT_EQ(editor.log, c.log) << c.name;
    // Rows without reports have no last value, and back() on an empty vector is undefined.
    if (!listener.values.empty()) {
      EXPECT_FLOAT_EQ(listener.values.back(), c.end) << c.name << ": the last report is the final value";
    }
    frame->removeView(control);
  }
}

TEST_F(ButtonsTest, ModifiersGoToTheListenerFirst) {
  auto* button = place(new COnOffButton(kArea, nullptr, kTag, stack(2)));
  // A nonzero answer means that the listener has used up the press, so the button must neither
  // change nor report.
  listener.modifierAnswer = 1;
  gesture({CPoint(20, 20)}, 20, {win::VK_SHIFT});
  // The hook sees the left button and the modifier together, and is asked exactly once.
  EXPECT_EQ(listener.modifierButtons, std::vector<std::int32_t>{kLeftButton | kShiftKey});
  EXPECT_TRUE(listener.values.empty()) << "consumed by the listener";
  EXPECT_FLOAT_EQ(button->getValue(), 0.f);

  // With 0 the same press goes on to the button and switches it on.
  listener.modifierAnswer = 0;
  gesture({CPoint(20, 20)}, 20, {win::VK_SHIFT});
  EXPECT_EQ(listener.distinct(), std::vector<float>{1.f});
  // The right button alone does nothing.
  CDrawContext* context = frame->createDrawContext();
  CPoint where(20, 20);
  // Calls mouse() directly to pass a button state of its own. The value is 1 from the press
  // before, so a toggle would show as 0.
  button->mouse(context, where, kRightButton);
  context->forget();
  EXPECT_FLOAT_EQ(button->getValue(), 1.f);
}

// mouse() is called directly with the left button while no gesture holds it down, so a control
// that reads the buttons again finds them up.
TEST_F(ButtonsTest, KickAndMovieButtonToggleWhenTheButtonIsAlreadyUp) {
  // The press reached the control but the button was up when it looked.
  auto* kick = place(new CKickButton(kArea, nullptr, kTag, stack(2)));
  // A tag of its own keeps the two controls apart in the log, which is not cleared between them
  // and must show one bracket for each.
  auto* movie = place(new CMovieButton(CRect(40, 10, 60, 30), nullptr, kTag + 1, stack(2)));
  CDrawContext* context = frame->createDrawContext();
  CPoint where(20, 20);
  kick->mouse(context, where, kLeftButton);
  // Uses the raw list instead of distinct(), so the exact number of reports counts: the kick
  // button still sends its full 1 and 0.
  EXPECT_EQ(listener.values, (std::vector<float>{1.f, 0.f}));
  listener.values.clear();
  where = CPoint(50, 20);
  movie->mouse(context, where, kLeftButton);
  // Unlike the kick button, the movie button stays at its new value and reports just once.
  EXPECT_EQ(listener.values, std::vector<float>{1.f});
  EXPECT_FLOAT_EQ(movie->getValue(), 1.f);
  context->forget();
  EXPECT_EQ(editor.log, "begin 12;end 12;begin 13;end 13;");
}

TEST_F(ButtonsTest, RockerWheelNudgesAndReturns) {
  auto* rocker = place(new CRockerSwitch(kArea, nullptr, kTag, stack(3), CPoint(0, 0), 0));
  struct Case {
    float distance;
    std::vector<float> reports;
  } cases[] = {{1.f, {-1.f, 0.f}}, {-2.f, {1.f, 0.f}}};
  // Only the sign of the distance matters: 1 gives -1, and -2 gives 1 rather than 2. Either way
  // the rocker springs back to 0 inside the same bracket.
  for (const Case& c : cases) {
    listener.values.clear();
    editor.log.clear();
    // The context is null here, so the wheel has to work without one.
    EXPECT_TRUE(rocker->onWheel(nullptr, CPoint(20, 20), c.distance));
    EXPECT_EQ(listener.values, c.reports) << c.distance;
    EXPECT_EQ(editor.log, "begin 12;end 12;") << c.distance;
    EXPECT_FLOAT_EQ(rocker->getValue(), 0.f);
  }
}

TEST_F(ButtonsTest, SwitchWithOnePositionPicksNothing) {
  // One position leaves no other value to choose, even though the pointer moves while it is held.
  auto* single = place(new CVerticalSwitch(kArea, nullptr, kTag, 1, 20, 1, stack(1)));
  single->setValue(0.f);
  gesture({CPoint(20, 20), CPoint(20, 25)});
  EXPECT_TRUE(listener.values.empty());
  EXPECT_FLOAT_EQ(single->getValue(), 0.f);
  // An empty log means that no bracket was opened at all, not merely that no value was reported.
  EXPECT_EQ(editor.log, "");
}

TEST_F(ButtonsTest, AnimationOpensOnAClickAndStepsRoundItsImages) {
  auto* animation = place(new CAutoAnimation(kArea, nullptr, kTag, stack(3)));
  // The first click only opens the animation. It reports the value 0, the top of the bitmap.
  gesture({CPoint(20, 20)});
  EXPECT_TRUE(animation->isWindowOpened());
  EXPECT_EQ(listener.values, std::vector<float>{0.f});
  // Three images of 20 (total 60). Next steps by an image and goes back to 0 once it
  // reaches 60 - 20; previous steps back and, below 0, goes to 60 - 20 - 1.
  const float next[] = {20.f, 0.f, 20.f, 0.f};
  // Starting from 0, the second step reaches 40 and wraps, so the third image is never reached
  // this way.
  for (float expected : next) {
    animation->nextPixmap();
    EXPECT_FLOAT_EQ(animation->getValue(), expected);
  }
  const float previous[] = {39.f, 19.f, 39.f};
  // From 0 the first step would give -20 and goes to 39; from 19 the third would give -1 and goes
  // to 39 again.
  for (float expected : previous) {
    animation->previousPixmap();
    EXPECT_FLOAT_EQ(animation->getValue(), expected);
  }
  redraw();
  // The view starts at y 10, so y 20 shows row 39 + 10 = 49 of the bitmap, which belongs to image
  // 2 (rows 40 to 59).
  EXPECT_EQ(imageAt(20, 20), 2) << "drawn from 39 pixels down the bitmap";

  gesture({CPoint(20, 20)});
  EXPECT_FALSE(animation->isWindowOpened());
  // The single entry is still the one from opening, so stepping through the images reported
  // nothing either.
  EXPECT_EQ(listener.values.size(), 1u) << "closing reports nothing";
  EXPECT_FLOAT_EQ(animation->getValue(), 0.f);
}

TEST_F(ButtonsTest, SplashShowsAsTheModalViewUntilClicked) {
  CBitmap* picture = keep(stackedBitmap(60, 40, 2));
  // The control reacts within kArea but shows its picture in a separate rectangle of 60 x 40. The
  // offset of 40 rows selects the second image.
  auto* splash = place(new CSplashScreen(kArea, nullptr, kTag, picture, CRect(50, 20, 110, 60), CPoint(0, 40)));
  // Only the left button may hit the control, even at a point inside it.
  EXPECT_FALSE(splash->hitTest(CPoint(20, 20), kRightButton));
  EXPECT_TRUE(splash->hitTest(CPoint(20, 20), kLeftButton));

  gesture({CPoint(20, 20)});
  EXPECT_FLOAT_EQ(splash->getValue(), 1.f);
  EXPECT_EQ(listener.values, std::vector<float>{1.f});
  ASSERT_NE(frame->getModalView(), nullptr);
  redraw();
  EXPECT_EQ(imageAt(80, 40), 1) << "the picture at the display rectangle, from its offset";

  // While modal, a click beside the picture reaches nothing.
  gesture({CPoint(20, 20)});
  // The same point opened the splash before, so an unchanged count shows that the modal view keeps
  // the click from it.
  EXPECT_EQ(listener.values.size(), 1u);

  gesture({CPoint(80, 40)});
  EXPECT_EQ(frame->getModalView(), nullptr);
  EXPECT_FLOAT_EQ(splash->getValue(), 0.f);
  EXPECT_EQ(listener.values, (std::vector<float>{1.f, 0.f}));
  redraw();
  EXPECT_EQ(imageAt(80, 40), -1) << "gone from the screen";

  // Blended: about half of the picture over the paper.
  splash->setBitmapTransparency(128);
  EXPECT_TRUE(splash->getTransparency());
  gesture({CPoint(20, 20)});
  redraw();
  const win::COLORREF blended = pixel(80, 40);
  // Weighs picture and paper with 128 and 127 out of 255; the added 127 rounds to the nearest
  // integer. For 255 over 0 this is 32767 / 255, cut to 128.
  auto mix = [](int picture, int paper) { return (picture * 128 + paper * 127 + 127) / 255; };
  // A COLORREF keeps red in its lowest byte and green in the next.
  EXPECT_NEAR(static_cast<int>(blended & 0xFF), mix(imageColour(1).red, kPaper.red), 1);
  EXPECT_NEAR(static_cast<int>((blended >> 8) & 0xFF), mix(imageColour(1).green, kPaper.green), 1);
  // Closes the splash before the opacity changes, so the test does not end with a modal view.
  gesture({CPoint(80, 40)});
  splash->setBitmapTransparency(255);
  EXPECT_FALSE(splash->getTransparency());
}

TEST_F(ButtonsTest, MissingPictureDrawsNothing) {
  CBitmap* missing = keep(new CBitmap(4242));  // no such resource
  ASSERT_FALSE(missing->isLoaded());
  std::function<CControl*(CBitmap*)> makers[] = {
      [](CBitmap* b) { return new COnOffButton(kArea, nullptr, kTag, b); },
      [](CBitmap* b) { return new CKickButton(kArea, nullptr, kTag, b); },
      [](CBitmap* b) { return new CMovieBitmap(kArea, nullptr, kTag, b); },
      [](CBitmap* b) { return new CMovieButton(kArea, nullptr, kTag, b); },
      [](CBitmap* b) {
        auto* a = new CAutoAnimation(kArea, nullptr, kTag, b);
        // A closed animation draws nothing anyway; only an open one gets as far as using its
        // picture.
        a->openWindow();
        return a;
      },
      [](CBitmap* b) { return new CVerticalSwitch(kArea, nullptr, kTag, b); },
      [](CBitmap* b) { return new CHorizontalSwitch(kArea, nullptr, kTag, b); },
      [](CBitmap* b) { return new CRockerSwitch(kArea, nullptr, kTag, b, CPoint(0, 0), 0); },
      [](CBitmap* b) { return new CSpecialDigit(kArea, nullptr, kTag, 5, 2, nullptr, nullptr, 10, 20, b); },
      [](CBitmap* b) { return new CSplashScreen(kArea, nullptr, kTag, b, kArea); },
  };
  // Covers both ways to be without a picture: a bitmap object that is empty, and no bitmap at all.
  for (CBitmap* picture : {missing, static_cast<CBitmap*>(nullptr)}) {
    for (auto& make : makers) {
      CControl* control = place(make(picture));
      control->setValue(1.f);
      control->setDirty();
      redraw();
      // Paper in the middle of the view shows that neither a picture nor any substitute was
      // painted.
      EXPECT_EQ(pixel(20, 20), MakeColorRef(kPaper));
      gesture({CPoint(20, 20), CPoint(22, 22)});  // and a press changes state without a picture
      // A press may have made the splash screen modal. The frame has to let go of it before the
      // control is removed, or the next control's press would not reach it.
      frame->setModalView(nullptr);
      frame->removeView(control);
    }
  }
}
