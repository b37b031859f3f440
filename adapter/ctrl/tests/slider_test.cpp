/*
 * Checks how a slider turns values, wheel turns, presses and drags into a position, a thumb
 * rectangle and events. Most tests build a slider directly, draw it on an off-screen surface, call
 * its input handlers and then read back the position, the pixels and the events a Listener
 * recorded. Drawing comes before presses and moves, because the thumb rectangle they depend on is
 * set while drawing. One test sends the input through a root window instead, and the last two save
 * and restore styles through forms and property dictionaries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlLibrary.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "FoundationLibrary.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/ctrl_probes.h"
#include "support/forms.h"
#include "support/images.h"
#include "support/rects.h"
#include "support/root_window.h"
#include "support/surface.h"

using namespace VCtrl;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kRed, ctrltest::kBlue, ctrltest::kGreenPaper;
using ctrltest::Listener;
using ctrltest::RectText;

namespace {

// The tests share the toolkit's static state: the capture control, the drag accumulation switches
// and the style registry. Teardown resets all three, otherwise a drag or a style left by one test
// would reach the next.
class SliderTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override {
    SetCaptureCtrl(nullptr);
    CtrlRoot::SetDragAccumulation(false, false);
    CtrlStyle::ClearRegistry();
  }
};

// Draws the slider onto paper of its own size; the thumb rectangle follows.
void DrawOnce(CtrlSlider& slider) {
  // A slider without a frame still gets a surface of at least one pixel each way.
  ctrltest::Surface surface(std::max(1, slider.GetSize().width), std::max(1, slider.GetSize().height), kGreenPaper);
  slider.DrawContent(surface.context);
}

// The position is a fraction of the range and may lie outside 0 to 1 when set by code: in the
// range 0 to 10 the value 12.5 gives 1.25 and -5 gives -0.5. Changing the range keeps the
// position, so 0.5 reads as 5. None of these calls reaches the listener.
TEST_F(SliderTest, ValuesMapTheRangeOntoThePositionWithoutClampingOrReporting) {
  Listener listener;
  CtrlSlider slider;
  slider.Create(1, {{0, 0}, {10, 100}}, nullptr, &listener);
  EXPECT_FLOAT_EQ(slider.GetFloatValue(), 0.5f);
  slider.SetRange(0.0f, 10.0f);
  EXPECT_FLOAT_EQ(slider.GetFloatValue(), 5.0f) << "the position stays";
  slider.SetFloatValue(12.5f);
  EXPECT_FLOAT_EQ(slider.GetTrackPosition(), 1.25f);
  slider.SetFloatValue(-5.0f);
  EXPECT_FLOAT_EQ(slider.GetTrackPosition(), -0.5f);
  slider.SetDoubleValue(2.5);
  EXPECT_FLOAT_EQ(slider.GetTrackPosition(), 0.25f);
  EXPECT_TRUE(listener.events.empty());

  // Flipping reverses the position but not the value: 0.25 is stored as 1 - 0.25 = 0.75 and still
  // reads back as 0.25. The slider holds its own reference to the style, so the creator can
  // release it at once.
  auto* flip = new CtrlSliderStyle(kBlack, kBlack, kSliderFlipDirection);
  CtrlSlider flipped(flip);
  flip->Release();
  flipped.SetFloatValue(0.25f);
  EXPECT_FLOAT_EQ(flipped.GetTrackPosition(), 0.75f);
  EXPECT_FLOAT_EQ(flipped.GetFloatValue(), 0.25f);
}

// With both ends of the range at 3 there is no width to divide by, so the position has to become 0
// rather than an undefined number, and the value reads back as 3. The thumb is 48 long, half of
// the 96-pixel track, which is the proportion a new slider starts with.
TEST_F(SliderTest, AnEmptyRangePutsTheThumbAtTheStart) {
  CtrlSlider slider;
  slider.SetFrame(0, 0, 12, 100);
  slider.SetRange(3.0f, 3.0f);
  slider.SetFloatValue(3.0f);
  EXPECT_FLOAT_EQ(slider.GetTrackPosition(), 0.0f);
  EXPECT_FLOAT_EQ(slider.GetFloatValue(), 3.0f);
  DrawOnce(slider);
  EXPECT_EQ(RectText(slider.GetThumbRect()), "2,2,8,48");
}

TEST_F(SliderTest, TheColourThumbSitsOnTheTrackByTheRules) {
  struct Case {
    const char* name;
    SSize size;
    float proportion, position;
    std::uint32_t flags;  // of a style; 0 without one
    const char* thumb;
  };
  // A 12 by 100 slider has an inset of 2 and so a track of 96; a thumb of half that is 48 long and
  // can travel 48, from 2 to 50. Horizontally, a quarter gives 24, and half of the 72 left puts it
  // at 2 + 36 = 38. A histogram ignores the proportion: its bar starts one pixel in and is the
  // position times 96 long, so 0.25 gives 24.
  const std::vector<Case> cases = {
      {"vertical at the top", {12, 100}, 0.5f, 0.0f, 0, "2,2,8,48"},
      {"vertical at the bottom", {12, 100}, 0.5f, 1.0f, 0, "2,50,8,48"},
      {"horizontal half way", {100, 12}, 0.25f, 0.5f, 0, "38,2,24,8"},
      {"thin: inset 1", {100, 6}, 0.5f, 0.0f, 0, "1,1,49,4"},
      {"0.49 rounds only just below a half", {12, 100}, 0.5f, 0.01f, 0, "2,2,8,48"},
      {"vertical histogram", {12, 100}, 0.5f, 0.5f, kSliderHistogram, "2,1,8,48"},
      {"horizontal histogram", {100, 12}, 0.5f, 0.25f, kSliderHistogram, "1,2,24,8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* style = c.flags ? new CtrlSliderStyle(kBlue, kRed, c.flags) : nullptr;
    CtrlSlider slider(style);
    if (style) style->Release();
    slider.SetFrame(0, 0, c.size.width, c.size.height);
    slider.SetThumbProportion(c.proportion);
    slider.SetFloatValue(c.position);
    ctrltest::Surface surface(c.size.width, c.size.height, kGreenPaper);
    slider.DrawContent(surface.context);
    EXPECT_EQ(RectText(slider.GetThumbRect()), c.thumb);
    // The rectangle's far edges are exclusive, hence the minus one to reach the last painted
    // pixel. Checking both corners shows that the reported rectangle is the one drawn.
    const SRect t = slider.GetThumbRect();
    const VColour& thumb = style ? kRed : kBlack;
    EXPECT_TRUE(surface.Is(t.origin.x, t.origin.y, thumb));
    EXPECT_TRUE(surface.Is(t.origin.x + t.size.width - 1, t.origin.y + t.size.height - 1, thumb));
    EXPECT_TRUE(surface.Is(0, 0, style ? kBlue : kBlack)) << "the track's frame";
  }
}

TEST_F(SliderTest, ImageThumbsAreCentredAcrossAndBlendedByState) {
  VImage* off = ctrltest::SolidImage(8, 10, false, 255, 0, 0, 255);
  VImage* on = ctrltest::SolidImage(8, 10, false, 0, 0, 255, 255);
  auto* style = new CtrlSliderStyle(kBlack, kBlack, 0, nullptr, off, nullptr, nullptr, on);
  Listener listener;
  CtrlSlider slider(style);
  style->Release();
  slider.Create(1, {{0, 0}, {12, 100}}, nullptr, &listener);
  slider.SetFloatValue(0.5f);
  ctrltest::Surface surface(12, 100, kGreenPaper);
  slider.DrawContent(surface.context);
  // The image keeps its own size: (12 - 8) / 2 = 2 across, and half of the 90 pixels of travel
  // gives 45 along.
  EXPECT_EQ(RectText(slider.GetThumbRect()), "2,45,8,10");
  EXPECT_TRUE(surface.Is(5, 50, kRed));
  // The point lies on the thumb, so the press only changes the state and the image; the thumb
  // stays where the next pixel check looks.
  EXPECT_TRUE(slider.OnLeftButtonDown({5, 50}, 0));
  ctrltest::Surface held(12, 100, kGreenPaper);
  slider.DrawContent(held.context);
  EXPECT_TRUE(held.Is(5, 50, kBlue)) << "the knob-on image while held";
  slider.OnLeftButtonUp({5, 50}, 0);
  off->Release();
  on->Release();

  // An alpha image drawn disabled is half transparent.
  VImage* alpha = ctrltest::SolidImage(8, 10, true, 255, 0, 0, 255);
  auto* blended = new CtrlSliderStyle(kBlack, kBlack, 0, nullptr, alpha);
  alpha->Release();
  CtrlSlider disabled(blended);
  blended->Release();
  disabled.SetFrame(0, 0, 12, 100);
  disabled.SetEnabled(false);
  // The black paper shows that the white track was painted first: half-transparent red over white
  // keeps red at 255 and halves green to about 127, while over black green would be 0.
  ctrltest::Surface faded(12, 100, VColour(0, 0, 0, 255));
  disabled.DrawContent(faded.context);
  const win::COLORREF centre = win::GetPixel(faded.dc, 5, 50);
  EXPECT_EQ(static_cast<int>(win::GetRValue(centre)), 255);
  EXPECT_NEAR(static_cast<int>(win::GetGValue(centre)), 127, 2) << "half over the white track";
}

// A scaled knob fills the slider's width and half its length, 50 of 100, without an inset. The
// ends are squares, here 8 by 8, so an image 20 long has 4 rows left to repeat between them, and
// one 12 long has none and leaves the track visible there.
TEST_F(SliderTest, AScaledAlphaKnobRepeatsItsMiddleAndAShortOneDrawsOnlyItsEnds) {
  struct Case {
    const char* name;
    int length;  // of the image along the track
    const char* thumb;
    bool middle;  // drawn between the ends
  };
  const std::vector<Case> cases = {
      {"middle repeated", 20, "0,0,8,50", true},
      {"no middle", 12, "0,0,8,50", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VImage* image = ctrltest::SolidImage(8, c.length, true, 255, 0, 0, 255);
    auto* style = new CtrlSliderStyle(kBlack, kBlack, kSliderScaleKnob, nullptr, image);
    image->Release();
    CtrlSlider slider(style);
    style->Release();
    slider.SetFrame(0, 0, 8, 100);
    slider.SetFloatValue(0.0f);
    ctrltest::Surface surface(8, 100, kGreenPaper);
    slider.DrawContent(surface.context);
    EXPECT_EQ(RectText(slider.GetThumbRect()), c.thumb);
    // Alpha blending may round a channel by one, so the match is not exact. Inside the lambda, c
    // is the pixel and hides the case.
    auto red = [&](int y) {
      const win::COLORREF c = win::GetPixel(surface.dc, 4, y);
      return win::GetRValue(c) >= 254 && win::GetGValue(c) <= 1 && win::GetBValue(c) <= 1;
    };
    EXPECT_TRUE(red(0));
    EXPECT_TRUE(red(49)) << "the trailing square at the end";
    EXPECT_EQ(red(25), c.middle);
    EXPECT_TRUE(surface.Is(4, 51, kWhite)) << "the track below";
  }
}

TEST_F(SliderTest, TheWheelMovesATwentiethOrAFineStepAndReportsChanges) {
  struct Case {
    const char* name;
    std::int32_t flags;  // -1: no style
    float start, delta;
    std::uint32_t modifiers;
    float after;
    bool reported;
  };
  // A full step is 0.05 and a fine one a twentieth of that, 0.0025, hence 0.4975. The result is
  // clamped to 0 and 1, and an event is sent only if the position changed: at 0 a step back
  // reports nothing, while 1.5 comes back to 1 and does report.
  const std::vector<Case> cases = {
      {"a notch away from the user", 0, 0.5f, 1.0f, 0, 0.45f, true},
      {"towards the user", 0, 0.5f, -1.0f, 0, 0.55f, true},
      {"fine with shift", kSliderShiftFine, 0.5f, 1.0f, kModShift, 0.4975f, true},
      {"fine with shift and no style", -1, 0.5f, 1.0f, kModShift, 0.4975f, true},
      {"shift without the fine flag", 0, 0.5f, 1.0f, kModShift, 0.45f, true},
      {"held at the start", 0, 0.0f, 1.0f, 0, 0.0f, false},
      {"a position beyond the end comes back", 0, 1.5f, -1.0f, 0, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* style = c.flags >= 0 ? new CtrlSliderStyle(kBlack, kBlack, static_cast<std::uint32_t>(c.flags)) : nullptr;
    Listener listener;
    CtrlSlider slider(style);
    if (style) style->Release();
    slider.Create(1, {{0, 0}, {10, 100}}, nullptr, &listener);
    slider.SetFloatValue(c.start);
    EXPECT_TRUE(slider.OnMouseWheel({3, 4}, c.delta, c.modifiers));
    EXPECT_NEAR(slider.GetTrackPosition(), c.after, 1e-6);
    // Asserted rather than expected, because the first event is indexed next. A failure here ends
    // the whole test, including the remaining cases.
    ASSERT_EQ(listener.events.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(listener.events[0].type, kEventActivated);
      EXPECT_EQ(listener.events[0].x, 3);
    }
  }
}

// The pixels moved are divided by the travel of the thumb: 96 - 48 = 48 for a colour thumb, 100 -
// 20 = 80 for the image and the whole 96 for a histogram. Shift divides the movement by 20, so 20
// pixels count as one. A thumb that fills the track has no travel and must stay put.
TEST_F(SliderTest, DragsMoveByThePixelsOverTheTravelOfTheirThumbKind) {
  VImage* knob = ctrltest::SolidImage(8, 20, false, 255, 0, 0, 255);
  struct Case {
    const char* name;
    std::int32_t flags;  // -1: no style
    bool image;
    float proportion;
    int dy;
    std::uint32_t modifiers;
    float after;  // from 0.5
  };
  // A 12 x 100 vertical slider: inset 2, track 96.
  const std::vector<Case> cases = {
      {"colour thumb", -1, false, 0.5f, 12, 0, 0.5f + 12.0f / 48.0f},
      {"colour thumb, fine", -1, false, 0.5f, 20, kModShift, 0.5f + 1.0f / 48.0f},
      {"image thumb", 0, true, 0.5f, 16, 0, 0.5f + 16.0f / 80.0f},
      {"histogram", kSliderHistogram, false, 0.5f, 24, 0, 0.75f},
      {"clamped at the end", -1, false, 0.5f, 200, 0, 1.0f},
      {"no dragging", kSliderNoDrag, false, 0.5f, 12, 0, 0.5f},
      {"a thumb filling the track", -1, false, 1.0f, 12, 0, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlSliderStyle* style = nullptr;
    if (c.flags >= 0)
      style =
          new CtrlSliderStyle(kBlack, kBlack, static_cast<std::uint32_t>(c.flags), nullptr, c.image ? knob : nullptr);
    Listener listener;
    CtrlSlider slider(style);
    if (style) style->Release();
    slider.Create(1, {{0, 0}, {12, 100}}, nullptr, &listener);
    slider.SetThumbProportion(c.proportion);
    DrawOnce(slider);
    const SRect t = slider.GetThumbRect();
    // One pixel inside the thumb's corner, since a press elsewhere could move the thumb before the
    // drag starts.
    const SPoint on{t.origin.x + 1, t.origin.y + 1};
    EXPECT_TRUE(slider.OnLeftButtonDown(on, 0));
    EXPECT_TRUE(slider.IsDragging());
    EXPECT_EQ(GetCaptureCtrl(), &slider);
    EXPECT_FLOAT_EQ(slider.GetTrackPosition(), 0.5f) << "a press on the thumb does not jump";
    EXPECT_TRUE(slider.OnMouseMove({on.x, on.y + c.dy}, c.modifiers));
    EXPECT_NEAR(slider.GetTrackPosition(), c.after, 1e-5);
    std::vector<std::int32_t> types;
    for (const auto& e : listener.events) types.push_back(e.type);
    // The press reports 1 and a changed position adds 9. The exact comparison is sound because the
    // unmoved cases hold the literal 0.5.
    if (c.after != 0.5f) {
      EXPECT_EQ(types, (std::vector<std::int32_t>{1, 9}));
    } else {
      EXPECT_EQ(types, (std::vector<std::int32_t>{1}));
    }
    listener.events.clear();
    // The release point is off the thumb, yet it ends the drag and gives up the capture without
    // moving the slider.
    EXPECT_TRUE(slider.OnLeftButtonUp({0, 0}, 0));
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_EQ(GetCaptureCtrl(), nullptr);
    EXPECT_TRUE(listener.events.empty()) << "a release reports nothing";
    EXPECT_TRUE(slider.OnDoubleClick({1, 2}, kModControl));
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].type, kEventDoubleClick);
    EXPECT_EQ(listener.events[0].value, static_cast<std::int32_t>(kModControl));
  }
  knob->Release();
}

TEST_F(SliderTest, APressNearTheThumbJumpsItAndOneFarAwaySnapsWithSnapSteps) {
  // A horizontal slider 100 wide with a 24-pixel colour thumb (a quarter of the track).
  struct Case {
    const char* name;
    std::int32_t steps;
    float start;
    int x;
    bool dragging;
    float after;
    std::vector<std::int32_t> events;
  };
  // The thumb covers 2 to 26 at position 0 and 74 to 98 at position 1. A distant press with snap
  // steps sets the value without starting a drag and reports 9 even if the value was already
  // there. A press at 30, just past the thumb, jumps and drags despite the steps. An expected
  // value of -1 means that the thumb's centre is checked instead.
  const std::vector<Case> cases = {
      {"far end snaps to 0", 5, 0.0f, 100, false, 0.0f, {9}},
      {"near end snaps to 1 (held to the last step)", 5, 1.0f, 3, false, 1.0f, {9}},
      {"middle snaps to the nearest step", 5, 0.0f, 60, false, 0.5f, {9}},
      {"without snap steps the thumb jumps", 0, 0.0f, 60, true, -1.0f, {1, 9}},
      {"near the thumb it jumps", 5, 0.0f, 30, true, -1.0f, {1, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* style = new CtrlSliderStyle();
    if (c.steps) style->GetSnapSteps().SetInt(c.steps);
    Listener listener;
    CtrlSlider slider(style);
    style->Release();
    slider.Create(1, {{0, 0}, {100, 12}}, nullptr, &listener);
    slider.SetThumbProportion(0.25f);
    slider.SetFloatValue(c.start);
    DrawOnce(slider);
    ASSERT_EQ(slider.GetThumbRect().size.width, 24);
    EXPECT_TRUE(slider.OnLeftButtonDown({c.x, 6}, 0));
    EXPECT_EQ(slider.IsDragging(), c.dragging);
    std::vector<std::int32_t> types;
    for (const auto& e : listener.events) types.push_back(e.type);
    EXPECT_EQ(types, c.events);
    if (c.after >= 0.0f) {
      EXPECT_NEAR(slider.GetFloatValue(), c.after, 1e-6);
    } else {
      // The thumb's centre went to the pointer.
      DrawOnce(slider);
      const SRect t = slider.GetThumbRect();
      EXPECT_NEAR(t.origin.x + t.size.width / 2, c.x, 1);
    }
    // The jumping cases are still dragging, so the capture is dropped before this slider goes out
    // of scope.
    SetCaptureCtrl(nullptr);
  }
}

TEST_F(SliderTest, ScriptedDragsTurnOnTheAxisAccumulationAndMoveTheThumb) {
  ctrltest::RootWindow window(200, 150);
  Listener listener;
  auto* slider = new CtrlSlider();
  slider->Create(2, {{20, 10}, {12, 100}}, window.root, &listener);
  slider->SetFloatValue(0.0f);
  // Painting sets the thumb rectangle that the press is tested against: x 22 to 30 and y 12 to 60
  // in the window.
  window.Repaint();
  EXPECT_EQ(window.Pixel(25, 14), win::RGB(0, 0, 0)) << "the thumb at the top";
  window.MoveAndSettle(25, 14);
  window.Press();
  EXPECT_EQ(GetCaptureCtrl(), slider);
  // Twenty-four moves of one pixel over a travel of 48 end at 0.5, with one activation for each
  // move. The thumb then starts at y 36, which uncovers the track at 14 and covers 40.
  for (int y = 15; y <= 38; ++y) window.MoveAndSettle(25, y);
  EXPECT_NEAR(slider->GetTrackPosition(), 24.0f / 48.0f, 1e-5);
  window.Release();
  EXPECT_EQ(GetCaptureCtrl(), nullptr);
  EXPECT_EQ(window.Pixel(25, 14), win::RGB(255, 255, 255)) << "the thumb left the top";
  EXPECT_EQ(window.Pixel(25, 40), win::RGB(0, 0, 0));
  std::size_t activations = 0;
  for (const auto& e : listener.events) activations += e.type == kEventActivated;
  EXPECT_EQ(activations, 24u);
  slider->Release();
}

TEST_F(SliderTest, StyleFormsKeepFlagsColoursImagesAndSnapSteps) {
  const std::string path = ctrltest::TempPath("knob.tga");
  VImage* knob = ctrltest::SolidImageFile(path, 6, 9, 1, 2, 3);
  auto* style = new CtrlSliderStyle(kRed, kBlue, kSliderFlipDirection | kSliderNoDrag, nullptr, knob);
  knob->Release();
  style->SetName("fader");
  style->SetFillColour(VColour(225, 225, 225, 255));
  style->GetSnapSteps().SetInt(7);
  const std::string written = ctrltest::WriteForm("fader", style);
  // The false has to be written out, because a form that lacks this option turns the behaviour on
  // when read, as the bare form below shows.
  EXPECT_NE(written.find("optShiftFineBehaviour=\"false\""), std::string::npos) << written;
  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, written));
  auto* read = new CtrlSliderStyle();
  ASSERT_TRUE(in.ReadObject("fader", read));
  EXPECT_EQ(read->GetFlags(), static_cast<std::uint32_t>(kSliderFlipDirection | kSliderNoDrag));
  EXPECT_EQ(read->GetBorderColour().ToCOLORREF(), kRed.ToCOLORREF());
  EXPECT_EQ(read->GetSliderColour().ToCOLORREF(), kBlue.ToCOLORREF());
  EXPECT_EQ(read->GetFillColour().ToCOLORREF(), VColour(225, 225, 225, 255).ToCOLORREF());
  EXPECT_EQ(read->GetSnapSteps().GetInt(), 7);
  ASSERT_NE(read->GetKnobOffImage(), nullptr);
  EXPECT_EQ(read->GetKnobOffImage()->GetHeight(), 9);
  read->Release();
  style->Release();

  // A slider style without anything in its form takes the fine shift behaviour.
  VFoundation::VXMLFile bare;
  ASSERT_TRUE(ctrltest::OpenForm(bare, "<form><object class='CtrlSliderStyle' name='s'/></form>"));
  // Built with no flags, so the fine shift flag found afterwards can only have come from reading
  // the form.
  auto* fresh = new CtrlSliderStyle(kBlack, kBlack, 0);
  ASSERT_TRUE(bare.ReadObject("s", fresh));
  EXPECT_EQ(fresh->GetFlags(), static_cast<std::uint32_t>(kSliderShiftFine));
  fresh->Release();
}

TEST_F(SliderTest, StylePropertiesUseTheDisplayNamesAndKeepWhatIsAbsent) {
  VImage* strip = ctrltest::SolidImage(4, 4, false, 1, 1, 1, 255);
  auto* style = new CtrlSliderStyle(kRed, kBlue, kSliderFlipDirection | kSliderShiftFine, nullptr, nullptr, strip);
  strip->Release();
  VFoundation::VDictionary* properties = style->GetProperties();
  std::vector<std::string> keys;
  for (std::int32_t i = 0; i < properties->Count(); ++i)
    keys.push_back(static_cast<VString*>(properties->KeyAtIndex(i))->CString());
  // The comparison covers the order as well as the spelling of the keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"Style name", "highlight", "noDefaultDrawing", "noMouseOverEvent",
                                            "Flip dir", "optHistogram", "Scale fine", "optScaleKnob", "imKnobOff",
                                            "imKnobOn", "imBackingStrip", "imAltBackingStrip", "colBorder", "colSlider",
                                            "colFill", "snapSteps"}));
  properties->Release();
  // Only the fill colour is supplied; the border colour and the backing strip must survive, so an
  // absent key means no change rather than a reset.
  VFoundation::VDictionary some;
  VString key;
  key.SetString("colFill");
  auto* grey = new VColour(90, 90, 90, 255);
  some.SetObjectForKey(grey, &key);
  grey->Release();
  style->SetProperties(&some);
  EXPECT_NE(style->GetBackingStrip(), nullptr) << "absent image keys keep the image";
  EXPECT_EQ(style->GetFillColour().ToCOLORREF(), win::RGB(90, 90, 90));
  EXPECT_EQ(style->GetBorderColour().ToCOLORREF(), kRed.ToCOLORREF());
  style->Release();
}

}  // namespace
