/*
 * Checks the knob, its style and the dial, first by calling handlers directly and then through a
 * root window with simulated mouse input. A gesture runs as press, move and release: the press
 * takes the capture, moves turn the distance or the angle into a value, and the release gives the
 * capture up. Changes made by a gesture reach the listener, while values set by the program do
 * not. Capture control, style registry and virtual clock are state outside the single test, so the
 * fixture clears the first two after a test and the timing tests switch the clock on before
 * opening a window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CtrlButtonStyle.h"
#include "CtrlDial.h"
#include "CtrlKnob.h"
#include "CtrlKnobStyle.h"
#include "CtrlLibrary.h"
#include "CtrlRoot.h"
#include "FoundationLibrary.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VValue.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/ctrl_probes.h"
#include "support/forms.h"
#include "support/images.h"
#include "support/root_window.h"
#include "support/surface.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/message.h"
#include "win/testing/clock.h"

using namespace VCtrl;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kRed, ctrltest::kNavyPaper;

namespace {

// Whether any pixel of the box (edges included) has the colour.
bool AnyIn(const ctrltest::Surface& surface, int left, int top, int right, int bottom, const VColour& colour) {
  // Both ends are included, so a caller with an origin and a size has to pass origin + size - 1.
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (surface.Is(x, y, colour)) return true;
  return false;
}

class KnobTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override {
    // A test that stops in the middle of a drag would otherwise leave the capture pointing at a
    // control that no longer exists.
    SetCaptureCtrl(nullptr);
    CtrlStyle::ClearRegistry();
  }
};

// A 32 x 32 knob with the given style flags (no style for -1) and a listener.
struct KnobUnderTest {
  // The parameter is wider than the 32-bit flags and signed, so -1 for "no style" cannot collide
  // with a real combination. Zero still means a style with no flags set.
  explicit KnobUnderTest(std::int64_t flags) {
    CtrlKnobStyle* style =
        flags < 0 ? nullptr
                  : new CtrlKnobStyle(nullptr, nullptr, nullptr, kBlack, nullptr, static_cast<std::uint32_t>(flags));
    knob = new CtrlKnob(style);
    if (style) style->Release();
    knob->Create(1, {{0, 0}, {32, 32}}, nullptr, &listener);
  }
  // The capture is cleared before the knob is released, because a test may end with the button
  // still down.
  ~KnobUnderTest() {
    SetCaptureCtrl(nullptr);
    knob->Release();
  }
  std::vector<std::int32_t> Types() const {
    std::vector<std::int32_t> types;
    for (const auto& e : listener.events) types.push_back(e.type);
    return types;
  }
  // Members are destroyed after the destructor's body has run, so the listener still exists while
  // the knob is being released.
  ctrltest::Listener listener;
  CtrlKnob* knob;
};

// A knob starts at 0.5 and a drag moves it by pixels divided by a scaler. Twenty pixels up are 20
// / 200 = 0.1, giving 0.6; in fine mode they are 20 / 2000 = 0.01, giving 0.51. A drag of 500
// pixels would add 2.5, so the result is held to the range 0 to 1. A wheel notch is worth 0.005.
// Without a style the same scalers and the shift key's fine mode apply.
TEST_F(KnobTest, DragsAndTheWheelTurnTheKnob) {
  struct Case {
    const char* name;
    std::int64_t flags;  // -1: no style
    bool right;          // drag with the right button
    std::uint32_t modifiers;
    int dy;  // the drag, negative upwards; 0 with a wheel notch instead
    float wheel;
    double expected;
  };
  const std::vector<Case> cases = {
      {"20 pixels up", kKnobShiftFine, false, 0, -20, 0, 0.6},
      {"20 pixels up with shift", kKnobShiftFine, false, kModShift, -20, 0, 0.51},
      {"20 pixels down", kKnobShiftFine, false, 0, 20, 0, 0.4},
      {"far up stops at 1", kKnobShiftFine, false, 0, -500, 0, 1.0},
      {"far down stops at 0", kKnobShiftFine, false, 0, 500, 0, 0.0},
      {"no style", -1, false, 0, -20, 0, 0.6},
      {"no style, shift", -1, false, kModShift, -20, 0, 0.51},
      {"right button without shift-fine", 0, true, 0, -20, 0, 0.51},
      {"right button with shift-fine only marks the point", kKnobShiftFine, true, 0, -20, 0, 0.5},
      {"a wheel notch", kKnobShiftFine, false, 0, 0, 1.0f, 0.505},
      {"a wheel notch towards the user", kKnobShiftFine, false, 0, 0, -1.0f, 0.495},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KnobUnderTest t(c.flags);
    // A case is either a wheel turn or a drag: with a wheel value other than zero, dy, the button
    // and the modifiers are ignored.
    if (c.wheel != 0.0f) {
      EXPECT_TRUE(t.knob->OnMouseWheel({16, 16}, c.wheel, 0));
    } else {
      if (c.right) {
        EXPECT_TRUE(t.knob->OnRightButtonDown({16, 16}, 0));
      } else {
        EXPECT_TRUE(t.knob->OnLeftButtonDown({16, 16}, 0));
      }
      // Upwards is a smaller y, so a dy of -20 moves the pointer from 16 to -4. Moves outside the
      // knob's frame still count.
      EXPECT_TRUE(t.knob->OnMouseMove({16, 16 + c.dy}, c.modifiers));
    }
    EXPECT_NEAR(t.knob->GetValue(), c.expected, 1e-9);
    // The listener must hear of a real change exactly once and of an unchanged value not at all.
    // The right button with shift-fine is the case that stays at 0.5.
    const bool changed = std::fabs(c.expected - 0.5) > 1e-12;
    const std::vector<std::int32_t> types = t.Types();
    const auto activations = static_cast<std::size_t>(std::count(types.begin(), types.end(), kEventActivated));
    EXPECT_EQ(activations, changed ? 1u : 0u);
  }
}

// The expected values fit a sweep of 270 degrees with 0.5 straight up. A quarter turn is 90 / 270
// = 1/3, so right is 1/2 + 1/3 = 5/6 and left is 1/2 - 1/3 = 1/6. Lower left is 135 degrees from
// the top and gives exactly 0. In the gap at the bottom the value sticks to the nearer end, and
// straight below counts as the right side.
TEST_F(KnobTest, VectorBehaviourSetsTheValueFromThePointersAngle) {
  struct Case {
    const char* name;
    SPoint point;
    double expected;
  };
  // The centre is (16, 16).
  const std::vector<Case> cases = {
      {"straight above", {16, 2}, 0.5},
      {"straight right", {30, 16}, 5.0 / 6.0},
      {"straight left", {2, 16}, 1.0 / 6.0},
      {"straight below", {16, 30}, 1.0},
      {"a little left of below", {15, 30}, 0.0},
      {"a little right of below", {17, 30}, 1.0},
      {"lower left", {2, 30}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KnobUnderTest t(kKnobVectorBehaviour);
    t.knob->OnLeftButtonDown({16, 16}, 0);
    t.knob->OnMouseMove(c.point, 0);
    EXPECT_NEAR(t.knob->GetValue(), c.expected, 1e-9);
  }
}

// The position is the value times (positions - 1), rounded to the nearest whole number, and the
// reported value is the position divided by (positions - 1). With 5 positions 0.62 gives 2.48, so
// position 2 and 0.5, while 0.625 gives 2.5, so position 3 and 0.75. One or no position leaves
// nothing to divide by, and 0.0 is reported; with none the position comes out as -1.
TEST_F(KnobTest, ARotarySwitchReportsItsPositions) {
  struct Case {
    std::int32_t positions;
    double value;
    double reported;
    std::int32_t position;
  };
  const std::vector<Case> cases = {{5, 0.6, 0.5, 2}, {5, 0.62, 0.5, 2}, {5, 0.625, 0.75, 3}, {2, 0.49, 0.0, 0},
                                   {2, 0.5, 1.0, 1}, {1, 0.7, 0.0, 0},  {0, 0.7, 0.0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.positions) + " at " + std::to_string(c.value));
    auto* style = new CtrlKnobStyle(nullptr, nullptr, nullptr, kBlack, nullptr, kKnobRotarySwitch);
    style->SetRotaryPositions(c.positions);
    CtrlKnob knob(style);
    style->Release();
    knob.SetDoubleValue(c.value);
    EXPECT_DOUBLE_EQ(knob.GetDoubleValue(), c.reported);
    EXPECT_FLOAT_EQ(knob.GetFloatValue(), static_cast<float>(c.reported));
    EXPECT_EQ(knob.GetIntValue(), c.position);
  }
  // A knob that is no rotary switch cuts the fraction off, so 0.99 is still 0.
  CtrlKnob plain;
  plain.SetDoubleValue(0.99);
  EXPECT_EQ(plain.GetIntValue(), 0) << "truncated";
  plain.SetDoubleValue(1.0);
  EXPECT_EQ(plain.GetIntValue(), 1);
}

TEST_F(KnobTest, AProgramsValueIsKeptUntilTheNextDragClampsIt) {
  KnobUnderTest t(kKnobShiftFine);
  t.knob->SetDoubleValue(2.0);
  EXPECT_DOUBLE_EQ(t.knob->GetDoubleValue(), 2.0);
  EXPECT_TRUE(t.listener.events.empty()) << "a program's value is not reported";
  t.knob->OnLeftButtonDown({16, 16}, 0);
  // The pointer has not moved, yet the move handler works the value out again from 2.0 and limits
  // it to 1.0. That is a change, so it is reported between the press and the release.
  t.knob->OnMouseMove({16, 16}, 0);
  EXPECT_DOUBLE_EQ(t.knob->GetDoubleValue(), 1.0);
  t.knob->OnLeftButtonUp({16, 16}, 0);
  EXPECT_EQ(t.Types(), (std::vector<std::int32_t>{kEventLeftButtonDown, kEventActivated, kEventLeftButtonUp}));
  EXPECT_EQ(GetCaptureCtrl(), nullptr);
  EXPECT_TRUE(t.knob->OnDoubleClick({3, 4}, kModControl));
  EXPECT_EQ(t.listener.events.back().type, kEventDoubleClick);
  // The event's value field carries the modifier keys here, not the knob's value.
  EXPECT_EQ(t.listener.events.back().value, static_cast<std::int32_t>(kModControl));
}

TEST_F(KnobTest, OnlyTheInscribedCircleHits) {
  CtrlKnob knob;
  // The frame is taller than wide on purpose. The circle has radius 16 and sits in the upper 32 x
  // 32 square, centred on (16, 16), so (16, 33) misses at distance 17 although it is inside the
  // frame. Points at exactly 16, such as (0, 16), still hit, and (1, 1) misses at about 21.
  knob.SetFrame(0, 0, 32, 40);
  for (const auto& [point, hit] : std::vector<std::pair<SPoint, bool>>{
           {{16, 16}, true}, {{0, 16}, true}, {{32, 16}, true}, {{16, 33}, false}, {{1, 1}, false}, {{31, 31}, false}})
    EXPECT_EQ(knob.HitTest(point), hit) << point.x << "," << point.y;
}

// A vertical strip of `frames` square frames of side 10, frame i filled grey 20 i.
VImage* Strip(int frames) {
  // The caller gets the only reference and has to release the image.
  std::vector<std::uint8_t> bgra;
  for (int f = 0; f < frames; ++f)
    for (int i = 0; i < 100; ++i) {
      // The grey has to fit a byte: frame 12 gives 240, but frame 13 would give 260 and wrap to 4,
      // so a strip longer than 13 frames loses its plain numbering.
      const auto grey = static_cast<std::uint8_t>(20 * f);
      bgra.insert(bgra.end(), {grey, grey, grey, 255});
    }
  const std::string file = ctrltest::Targa(10, 10 * frames, false, bgra);
  auto* data = new VFoundation::VData(static_cast<std::uint32_t>(file.size()));
  std::memcpy(data->GetBytes(), file.data(), file.size());
  auto* image = new VImage();
  // EXPECT is needed because ASSERT returns without a value, which does not compile in a function
  // that returns a pointer.
  EXPECT_TRUE(VFoundation::VImageIOTarga().Decode(data, image));
  data->Release();
  return image;
}

// The frame is the value times the last index, 9, with the fraction cut off: 0.5 gives 4.5 and so
// frame 4. A program's 2.0 gives 18, and taking off the 10 frames once leaves 8. For 7.0 the 63 is
// still 53 after that, so it is held at frame 9, and -7.0 is held at 0.
TEST_F(KnobTest, AFilmStripShowsTheFrameOfTheValue) {
  struct Case {
    const char* name;
    double value;
    bool inverted;
    int frame;
  };
  const std::vector<Case> cases = {
      {"at 1.0 the last frame", 1.0, false, 9},
      {"inverted at 1.0 the first", 1.0, true, 0},
      {"at 0.5", 0.5, false, 4},
      {"at 0", 0.0, false, 0},
      {"a program's 2.0 wraps once", 2.0, false, 8},
      {"far beyond is held to the strip", 7.0, false, 9},
      {"far below is held to the strip", -7.0, false, 0},
  };
  VImage* strip = Strip(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* style = new CtrlKnobStyle(strip, strip, nullptr, kBlack, nullptr,
                                    c.inverted ? static_cast<std::uint32_t>(kKnobStripInverted) : 0u);
    auto* knob = new CtrlKnob(style);
    style->Release();
    // A size of zero asks the knob to take its size from the strip. The strip is 10 wide and 100
    // high, and the knob becomes 10 x 10 because a frame is as high as the strip is wide.
    knob->Create(1, {{0, 0}, {0, 0}}, nullptr, nullptr);
    EXPECT_EQ(knob->GetSize().width, 10) << "one frame square";
    EXPECT_EQ(knob->GetSize().height, 10);
    knob->SetDoubleValue(c.value);
    ctrltest::Surface surface(12, 12, kNavyPaper);
    knob->DrawContent(surface.context);
    // The same factor as in Strip, so the colour read back names the frame that was drawn.
    const auto grey = static_cast<std::uint8_t>(20 * c.frame);
    EXPECT_TRUE(surface.Is(5, 5, VColour(grey, grey, grey, 255)));
    EXPECT_TRUE(surface.Is(10, 10, kNavyPaper));
    knob->Release();
  }
  strip->Release();
}

// Circle and needle are both black, so the boxes that must stay free of black have to keep clear
// of the outline as well. Their corners lie less than 15 from the centre and the outline about 16.
// Keep to that when adding a case.
TEST_F(KnobTest, WithoutImagesTheKnobIsACircleWithANeedle) {
  struct Case {
    double value;
    SPoint onNeedle;
    SRect notReached;  // a box the needle stays out of
  };
  // The centre is (16, 16); 0.5 points straight up, 0 to the lower left, 1 to the lower right.
  const std::vector<Case> cases = {
      {0.5, {16, 4}, {{6, 20}, {20, 8}}}, {0.0, {8, 24}, {{20, 6}, {8, 20}}}, {1.0, {24, 23}, {{6, 6}, {8, 20}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CtrlKnob knob;
    knob.SetFrame(0, 0, 32, 32);
    knob.SetDoubleValue(c.value);
    ctrltest::Surface surface(34, 34, kNavyPaper);
    knob.DrawContent(surface.context);
    // Looking at 3 x 3 pixels around the point allows for the rounding of a slanted line.
    EXPECT_TRUE(AnyIn(surface, c.onNeedle.x - 1, c.onNeedle.y - 1, c.onNeedle.x + 1, c.onNeedle.y + 1, kBlack));
    EXPECT_FALSE(AnyIn(surface, c.notReached.origin.x, c.notReached.origin.y,
                       c.notReached.origin.x + c.notReached.size.width - 1,
                       c.notReached.origin.y + c.notReached.size.height - 1, kBlack));
    EXPECT_TRUE(surface.Is(16, 0, kBlack)) << "the circle's top";
    EXPECT_TRUE(surface.Is(0, 16, kBlack)) << "the circle's left";
    EXPECT_TRUE(surface.Is(3, 3, kNavyPaper)) << "outside the circle";
  }
}

TEST_F(KnobTest, AHiddenCursorDragMovesLinearlyAndPutsThePointerBack) {
  // The clock is switched before the window is made, so the window's timing runs on virtual time
  // from the start.
  win::headless::UseVirtualClock(true);
  ctrltest::RootWindow window(120, 120);
  auto* style = new CtrlKnobStyle(nullptr, nullptr, nullptr, kBlack, nullptr, kKnobShiftFine | kKnobHideCursor);
  auto* knob = new CtrlKnob(style);
  style->Release();
  ctrltest::Listener listener;
  knob->Create(1, {{40, 40}, {32, 32}}, window.root, &listener);
  knob->Release();
  // The display count is compared with its value from before the press, so the test does not
  // depend on where the count starts.
  const int shown = win::headless::CursorDisplayCount();
  window.MoveAndSettle(56, 56);
  const win::POINT pressedAt = window.Screen(56, 56);
  window.Press();
  EXPECT_EQ(win::headless::CursorDisplayCount(), shown - 1) << "hidden while dragging";
  // Ten moves of one pixel up each: the pointer goes back after every one of them.
  for (int i = 0; i < 10; ++i) window.MoveAndSettle(56, 55);
  // Because the pointer returns to the press point, each move is a step of one pixel, and ten of
  // them make 10 / 200 = 0.05. If steps were added up against a pointer that had not gone back,
  // the value would be wrong.
  EXPECT_NEAR(knob->GetValue(), 0.5 + 10.0 / 200.0, 1e-9) << "linear, not growing with each move";
  // A move of 20 pixels at once adds to the ten before: 30 / 200 = 0.15, which makes 0.65.
  window.MoveAndSettle(56, 36);
  EXPECT_NEAR(knob->GetValue(), 0.5 + 30.0 / 200.0, 1e-9);
  window.Release();
  win::POINT now{};
  win::GetCursorPos(&now);
  EXPECT_EQ(now.x, pressedAt.x);
  EXPECT_EQ(now.y, pressedAt.y);
  EXPECT_EQ(win::headless::CursorDisplayCount(), shown);
  EXPECT_EQ(GetCaptureCtrl(), nullptr);
  // Without the option the pointer moves freely.
  window.MoveAndSettle(10, 10);
  EXPECT_NEAR(knob->GetValue(), 0.65, 1e-9) << "no capture, no change";
}

// A form stores the settings that differ from the defaults. Shift-fine is written as false because
// it is missing from these flags, while the micro scaler stays out and is 2000 again after
// reading. The image has to come from a real file, since reading the form loads it again.
TEST_F(KnobTest, KnobStyleFormsAndPropertiesKeepWhatDiffersFromTheDefaults) {
  const std::string path = ctrltest::TempPath("knob.tga");
  VImage* strip = ctrltest::SolidImageFile(path, 10, 40, 9, 9, 9);
  auto* style = new CtrlKnobStyle(strip, nullptr, nullptr, kRed, nullptr, kKnobHideCursor | kKnobRotarySwitch, 300.0);
  strip->Release();
  style->SetName("dial");
  style->SetRotaryPositions(5);
  const std::string written = ctrltest::WriteForm("dial", style);
  EXPECT_NE(written.find("optShiftFineBehaviour=\"false\""), std::string::npos) << written;
  EXPECT_NE(written.find("optHideCursor=\"true\""), std::string::npos);
  EXPECT_NE(written.find("macroValueScaler"), std::string::npos);
  EXPECT_EQ(written.find("microValueScaler"), std::string::npos) << "2000 is the default";
  EXPECT_NE(written.find("rotarySwitchPositionCount=\"5\""), std::string::npos);
  EXPECT_NE(written.find("colNotch"), std::string::npos);

  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, written));
  auto* read = new CtrlKnobStyle();
  ASSERT_TRUE(in.ReadObject("dial", read));
  EXPECT_EQ(read->GetFlags(), static_cast<std::uint32_t>(kKnobHideCursor | kKnobRotarySwitch));
  EXPECT_DOUBLE_EQ(read->GetMacroScaler(), 300.0);
  EXPECT_DOUBLE_EQ(read->GetMicroScaler(), 2000.0);
  EXPECT_EQ(read->GetRotaryPositions(), 5);
  EXPECT_EQ(read->GetNotchColour().ToCOLORREF(), kRed.ToCOLORREF());
  ASSERT_NE(read->GetNormalImage(), nullptr);
  EXPECT_EQ(read->GetNormalImage()->GetHeight(), 40);
  read->Release();

  VFoundation::VDictionary* properties = style->GetProperties();
  std::vector<std::string> keys;
  for (std::int32_t i = 0; i < properties->Count(); ++i)
    keys.push_back(static_cast<VString*>(properties->KeyAtIndex(i))->CString());
  // The comparison covers the order as well as the names: the general style's keys come first,
  // then the knob's own.
  EXPECT_EQ(keys, (std::vector<std::string>{"Style name", "highlight", "noDefaultDrawing", "noMouseOverEvent",
                                            "optVectorBehaviour", "optShiftFineBehaviour", "optHideCursor",
                                            "optAlphaBlit", "optStripInverted", "optRotarySwitch", "imKnobBackground",
                                            "imKnobNormal", "imKnobFocused", "imNeedle", "colNotch", "macroValueScaler",
                                            "microValueScaler", "rotarySwitchPositionCount"}));
  properties->Release();
  // A dictionary with a single entry shows that absent keys are not treated alike: the macro
  // scaler keeps its 300, but the position count goes from 5 to 2 and the image is dropped.
  VFoundation::VDictionary only;
  VString key;
  key.SetString("microValueScaler");
  auto* micro = new VFoundation::VValue();
  micro->SetDouble(500.0);
  only.SetObjectForKey(micro, &key);
  micro->Release();
  style->SetProperties(&only);
  EXPECT_DOUBLE_EQ(style->GetMicroScaler(), 500.0);
  EXPECT_DOUBLE_EQ(style->GetMacroScaler(), 300.0) << "absent: kept";
  EXPECT_EQ(style->GetRotaryPositions(), 2) << "absent: 2";
  EXPECT_EQ(style->GetNormalImage(), nullptr) << "absent: no image";
  style->Release();
}

// Setting a value moves the dial half of the way to it, and a timer tick halves what is shown.
// From 0 towards 1 gives 0.5, and two ticks bring it to 0.25 and 0.125. Setting 5 counts as 1 and
// gives 0.125 + 0.875 / 2 = 0.5625; setting 0 then gives 0.28125.
TEST_F(KnobTest, TheDialRisesTowardItsValueAndFallsBackOnItsTimer) {
  win::headless::UseVirtualClock(true);
  ctrltest::RootWindow window(100, 100);
  auto* dial = new CtrlDial();
  dial->Create(1, {{0, 0}, {50, 40}}, window.root, nullptr);
  dial->Release();
  dial->SetFloatValue(1.0f);
  EXPECT_FLOAT_EQ(dial->GetValue(), 0.5f) << "half way at the rise rate";
  // The drawn value is compared after a repaint, as it belongs to the last drawing and not to the
  // last setting.
  window.Repaint();
  EXPECT_FLOAT_EQ(dial->GetDrawnValue(), 0.5f);
  // The needle at 0.5 stands straight up from the pivot (25, 32).
  EXPECT_EQ(window.Pixel(25, 20), kRed.ToCOLORREF());
  EXPECT_EQ(window.Pixel(0, 0), kBlack.ToCOLORREF()) << "the frame";
  EXPECT_EQ(window.Pixel(10, 10), kWhite.ToCOLORREF());
  const win::DWORD start = win::GetTickCount();
  ASSERT_TRUE(win::PumpUntil([&] { return dial->GetValue() < 0.5f; }, 1000));
  EXPECT_FLOAT_EQ(dial->GetValue(), 0.25f) << "halved on the first tick";
  EXPECT_LE(win::GetTickCount() - start, 150u) << "the next root tick plus 100 ms";
  ASSERT_TRUE(win::PumpUntil([&] { return dial->GetValue() < 0.25f; }, 1000));
  EXPECT_FLOAT_EQ(dial->GetValue(), 0.125f);
  dial->SetFloatValue(5.0f);
  EXPECT_FLOAT_EQ(dial->GetValue(), 0.5625f) << "above 1 counts as 1";
  dial->SetFloatValue(0.0f);
  EXPECT_FLOAT_EQ(dial->GetValue(), 0.28125f) << "falls half way";
  // The timer would go on firing and keep the window busy while it closes.
  dial->StopTimer(CtrlDial::kTimerId, dial);
}

TEST_F(KnobTest, KnobsAndDialsComeFromFormsAndTheDialsTimerRuns) {
  win::headless::UseVirtualClock(true);
  ctrltest::RootWindow window(100, 100);
  const std::string text =
      "<form><object class='CtrlRoot' name='rootPanel'>"
      "<object class='CtrlKnob' name='gain' rect='[x:5 y:5 w:20 h:20]'/>"
      "<object class='CtrlDial' name='meter' rect='[x:30 y:5 w:50 h:40]'/></object></form>";
  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, text));
  ASSERT_TRUE(window.root->LoadFromXML(&in));
  auto* knob = dynamic_cast<CtrlKnob*>(window.root->FindChildByName("gain", false));
  auto* dial = dynamic_cast<CtrlDial*>(window.root->FindChildByName("meter", false));
  ASSERT_NE(knob, nullptr);
  ASSERT_NE(dial, nullptr);
  EXPECT_EQ(knob->GetSize().width, 20);
  // From 0 this shows 0.5. Nothing else lowers the value afterwards, so seeing it fall proves that
  // loading the form started the timer without a direct call of Create.
  dial->SetFloatValue(1.0f);
  ASSERT_TRUE(win::PumpUntil([&] { return dial->GetValue() < 0.5f; }, 1000)) << "the timer started with the form";
  // The dial's timer never lets the window fall idle: stop it before the window goes.
  dial->StopTimer(CtrlDial::kTimerId, dial);
}

// A button style is used on purpose: the dial takes its face from a style that was not made for
// it. The face replaces the plain drawing, so the corner is green and not the black frame.
TEST_F(KnobTest, TheDialDrawsTheLeadingImageOfAnyStyle) {
  VImage* face = ctrltest::SolidImage(50, 40, false, 0, 200, 0, 255);
  auto* style = new CtrlButtonStyle(face);
  face->Release();
  CtrlDial dial(style);
  style->Release();
  dial.SetFrame(0, 0, 50, 40);
  ctrltest::Surface surface(60, 50, kNavyPaper);
  dial.DrawContent(surface.context);
  EXPECT_TRUE(surface.Is(0, 0, VColour(0, 200, 0, 255)));
  // At 0 the needle runs from (21, 30) up to the left, to (6, 21).
  EXPECT_TRUE(AnyIn(surface, 6, 21, 21, 30, kRed));
  // The needle at 0 leans left, so red to the right of the pivot would mean a wrong angle. The box
  // starts five pixels past the pivot to leave room for the needle's width.
  EXPECT_FALSE(AnyIn(surface, 26, 0, 49, 39, kRed)) << "nothing right of the pivot";
}

}  // namespace
