/*
 * Checks how a CtrlValueBox turns typed text, drags and wheel turns into a value inside a range,
 * and how it shows and reports that value. PlacedValueBox supplies a box with a listener that
 * records its events, and the tests call the box's methods directly, except for the last, which
 * types into the in-place edit through a test window. Besides its value, a box has a position from
 * 0 to 1 that tells where the value lies in the range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CtrlLibrary.h"
#include "CtrlRoot.h"
#include "CtrlTextBoxStyle.h"
#include "CtrlValueBox.h"
#include "FoundationLibrary.h"
#include "VClass.h"
#include "VXMLFile.h"
#include "support/ctrl_probes.h"
#include "support/forms.h"
#include "support/root_window.h"
#include "win/input.h"

using namespace VCtrl;

namespace {

class ValueBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override {
    // A test can end in the middle of a drag, as the right button cases send no release, so the
    // capture must not reach the next test.
    SetCaptureCtrl(nullptr);
    CtrlStyle::ClearRegistry();
  }
};

// A placed value box; `flags` null means the shared style.
struct PlacedValueBox {
  // Negative stands for the shared style, which leaves 0 free to mean a style of the box's own
  // with no flags set.
  explicit PlacedValueBox(std::int64_t flags = -1) {
    CtrlTextBoxStyle* style = flags < 0
                                  ? nullptr
                                  : new CtrlTextBoxStyle(VColour(0, 0, 0, 255), VColour(0, 0, 0, 255),
                                                         VColour(255, 255, 255, 255), VColour(0, 0, 0, 255), nullptr,
                                                         nullptr, nullptr, 0, static_cast<std::uint32_t>(flags));
    box = new CtrlValueBox(style);
    if (style) style->Release();
    box->Create(1, {{0, 0}, {60, 15}}, nullptr, &listener);
  }
  // Placed without a parent, the box is owned here. Members are destroyed after this body, so
  // `listener` is still there while the box goes.
  ~PlacedValueBox() { box->Release(); }
  std::vector<std::int32_t> Types() const {
    std::vector<std::int32_t> types;
    for (const auto& e : listener.events) types.push_back(e.type);
    return types;
  }
  ctrltest::Listener listener;
  CtrlValueBox* box;
};

TEST_F(ValueBoxTest, ANewBoxShowsItsValueWithThreeDecimals) {
  PlacedValueBox b;
  EXPECT_STREQ(b.box->GetText().CString(), "0.000");
  ASSERT_NE(b.box->GetStyle(), nullptr);
  EXPECT_EQ(b.box->GetStyle()->GetFlags(), static_cast<std::uint32_t>(kTextBoxCenteredText | kTextBoxEditable));
  b.box->SetDoubleValue(2.0);
  EXPECT_DOUBLE_EQ(b.box->GetDoubleValue(), 1.0) << "held to the range 0..1";
  EXPECT_STREQ(b.box->GetText().CString(), "1.000");
  EXPECT_DOUBLE_EQ(b.box->GetPosition(), 1.0);
  EXPECT_TRUE(b.listener.events.empty()) << "a program's value is not reported";
  b.box->SetDecimals(1);
  EXPECT_STREQ(b.box->GetText().CString(), "1.0");
  VString expected;
  expected.SetDouble(1.0);
  EXPECT_STREQ(b.box->GetStringValue(), expected.CString()) << "the value as the string class writes doubles";
  for (const auto& [value, rounded] : std::vector<std::pair<double, int>>{{2.4, 2}, {2.5, 3}, {-2.5, -2}, {-2.6, -3}}) {
    // The wider range keeps these values from being held to 0..1. Halves go up, as in floor(x +
    // 0.5): 2.5 gives 3 and -2.5 gives -2, while -2.6 gives floor(-2.1) = -3.
    b.box->SetRange(-10, 10);
    b.box->SetDoubleValue(value);
    EXPECT_EQ(b.box->GetIntValue(), rounded) << value;
  }
  VClass* record = VClass::FindClass("CtrlValueBox");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->GetParent()->GetName(), "CtrlTextBox");
  auto* made = static_cast<CtrlValueBox*>(record->CreateInstance());
  EXPECT_EQ(made->GetStyle(), b.box->GetStyle()) << "the factory's box has the shared style";
  made->Release();
}

TEST_F(ValueBoxTest, TypedNumbersAndFractionsSetTheValue) {
  struct Case {
    const char* name;
    double minimum, maximum;
    bool extend;
    const char* typed;
    double value, newMinimum, newMaximum;
  };
  const std::vector<Case> cases = {
      {"three slash four", 0, 10, false, "3/4", 0.75, 0, 10},  {"three slash zero", 0, 10, false, "3/0", 3, 0, 10},
      {"zero slash four", 0, 10, false, "0/4", 0, 0, 10},      {"a plain number", 0, 10, false, "2.5", 2.5, 0, 10},
      {"beyond the range", 0, 1, false, "5", 1, 0, 1},         {"extend range", 0, 1, true, "5", 5, 0, 5},
      {"extend range downwards", 0, 1, true, "-2", -2, -2, 1}, {"reversed range", 1, 0, false, "0.25", 0.25, 1, 0},
      {"reversed range extended", 1, 0, true, "3", 3, 3, 0},   {"not a number", 0, 10, false, "abc", 0, 0, 10},
  };
  // A zero denominator is ignored, so 3/0 gives 3. Without extension 5 is held to 1; with it, the
  // end that was passed moves to the value. In a reversed range the upper end is the minimum, so
  // typing 3 into 1..0 makes it 3..0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacedValueBox b;
    // Range and extension come first, because SetText applies the value at once.
    b.box->SetRange(c.minimum, c.maximum);
    b.box->SetExtendRange(c.extend);
    EXPECT_TRUE(b.box->SetText(c.typed));
    EXPECT_DOUBLE_EQ(b.box->GetDoubleValue(), c.value);
    EXPECT_DOUBLE_EQ(b.box->GetMinimum(), c.newMinimum);
    EXPECT_DOUBLE_EQ(b.box->GetMaximum(), c.newMaximum);
  }
}

TEST_F(ValueBoxTest, AnEmptyRangeKeepsThePositionAtTheStart) {
  PlacedValueBox b;
  b.box->SetRange(2, 2);
  // The value is held to 2, so (value - minimum) / (maximum - minimum) would be 0 / 0.
  b.box->SetDoubleValue(5);
  EXPECT_DOUBLE_EQ(b.box->GetDoubleValue(), 2.0);
  EXPECT_DOUBLE_EQ(b.box->GetPosition(), 0.0) << "no division by the empty range";
  EXPECT_STREQ(b.box->GetText().CString(), "2.000");
}

TEST_F(ValueBoxTest, DragsAndTheWheelMoveThePosition) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    bool rightButton;
    bool shiftSelectsFine;
    std::uint32_t modifiers;
    int dy;
    float wheel;
    double position;
    std::vector<std::int32_t> events;
  };
  const std::uint32_t drag = kTextBoxDragable;
  const std::vector<Case> cases = {
      {"100 pixels up", drag, false, true, 0, -100, 0, 0.5, {1, 9, 2}},
      {"100 pixels up with shift", drag, false, true, kModShift, -100, 0, 0.05, {1, 9, 2}},
      {"down from the start stays", drag, false, true, 0, 50, 0, 0.0, {1, 2}},
      {"not dragable", 0, false, true, 0, -100, 0, 0.0, {1, 2}},
      {"reported on the release only", drag | kTextBoxNoDragSendValue, false, true, 0, -100, 0, 0.5, {1, 2, 9}},
      {"right button fine", drag, true, false, 0, -100, 0, 0.05, {4, 9}},
      {"right button while shift selects", drag, true, true, 0, -100, 0, 0.0, {}},
      {"a wheel notch", drag, false, true, 0, 0, 1.0f, 0.025, {9}},
      {"a fine wheel notch", drag, false, true, kModShift, 0, 1.0f, 0.0025, {9}},
      {"a wheel notch, not dragable", 0, false, true, 0, 0, 1.0f, 0.0, {}},
  };
  // Type 1 comes with a left press, 2 with its release, 4 with a right press and 9 with a changed
  // value. Moving up is negative: 100 pixels add 0.5 to the position, so 200 cover the range, and
  // fine movement is a tenth of that, 0.05. At position 0 a move down changes nothing, so no 9
  // follows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacedValueBox b(c.flags);
    b.box->SetShiftSelectsFine(c.shiftSelectsFine);
    // A wheel value of 0 marks a drag case.
    if (c.wheel != 0.0f) {
      b.box->OnMouseWheel({5, 5}, c.wheel, c.modifiers);
    } else if (c.rightButton) {
      b.box->OnRightButtonDown({5, 120}, 0);
      b.box->OnMouseMove({5, 120 + c.dy}, c.modifiers);
    } else {
      // The handlers are called directly, so y 120 may lie outside the box, which is 15 high; it
      // leaves room to move up.
      b.box->OnLeftButtonDown({5, 120}, 0);
      // Modifiers go with the move alone, so shift must take effect there and not just at the
      // press.
      b.box->OnMouseMove({5, 120 + c.dy}, c.modifiers);
      // With kTextBoxNoDragSendValue the 9 follows the 2, as the value is reported once the button
      // is up.
      b.box->OnLeftButtonUp({5, 120 + c.dy}, 0);
    }
    EXPECT_NEAR(b.box->GetPosition(), c.position, 1e-12);
    EXPECT_NEAR(b.box->GetDoubleValue(), c.position, 1e-12) << "on the range 0..1";
    EXPECT_EQ(b.Types(), c.events);
  }
}

TEST_F(ValueBoxTest, DisabledBoxesTakeClicksButDoNothing) {
  PlacedValueBox b(kTextBoxDragable);
  b.box->SetEnabled(false);
  // The click is consumed but sets no capture, so the move that follows starts no drag.
  EXPECT_TRUE(b.box->OnLeftButtonDown({1, 1}, 0));
  EXPECT_EQ(GetCaptureCtrl(), nullptr);
  EXPECT_FALSE(b.box->OnMouseMove({1, 1}, 0));
  EXPECT_FALSE(b.box->OnMouseWheel({1, 1}, 1.0f, 0));
  EXPECT_TRUE(b.box->OnDoubleClick({1, 1}, 0));
  EXPECT_TRUE(b.listener.events.empty());
}

TEST_F(ValueBoxTest, TheIntegerConvertersRoundHalfUpAndReadAsAtoi) {
  PlacedValueBox b;
  b.box->SetRange(0, 100);
  b.box->SetToTextConverter(b.box->GetIntValueToText());
  b.box->SetFromTextConverter(b.box->GetTextToIntValue());
  // Reading stops at the point, so 42.7 gives 42 and not 43; rounding applies when a value becomes
  // text, as 2.5 does below.
  b.box->SetText("42.7");
  EXPECT_DOUBLE_EQ(b.box->GetDoubleValue(), 42.0);
  EXPECT_STREQ(b.box->GetText().CString(), "42");
  b.box->SetDoubleValue(2.5);
  EXPECT_STREQ(b.box->GetText().CString(), "3");
  // Filled with marks so that a missing terminator would show. A size of 2 leaves room for one
  // digit and the terminating zero.
  char small[3] = {'#', '#', '#'};
  b.box->GetIntValueToText()->Convert(12345.0, small, 2);
  EXPECT_STREQ(small, "1") << "bounded by the buffer";
  VConvertDoubleToText significant;
  b.box->SetToTextConverter(&significant);
  // Three decimals would give 3.142, so 3.1416 shows that the new converter is in use.
  b.box->SetDoubleValue(3.14159);
  EXPECT_STREQ(b.box->GetText().CString(), "3.1416");
}

TEST_F(ValueBoxTest, ATypedFractionCommitsThroughTheInPlaceEdit) {
  ctrltest::RootWindow window(200, 100);
  ctrltest::Listener listener;
  auto* box = new CtrlValueBox();
  box->Create(1, {{20, 20}, {80, 15}}, window.root, &listener);
  // The window's root keeps the box alive from here on.
  box->Release();
  window.DoubleClick(40, 27);
  ASSERT_TRUE(box->IsEditing());
  window.Type("1/4");
  // Return ends the edit and commits it: 1/4 is read as a fraction, and the box then shows the
  // result with its three decimals.
  window.Key(win::VK_RETURN, "\r");
  EXPECT_FALSE(box->IsEditing());
  EXPECT_DOUBLE_EQ(box->GetDoubleValue(), 0.25);
  EXPECT_STREQ(box->GetText().CString(), "0.250");
  ASSERT_FALSE(listener.events.empty());
  // Just the last event is checked, since the clicks before it may report events too.
  EXPECT_EQ(listener.events.back().type, kEventActivated);
}

}  // namespace
