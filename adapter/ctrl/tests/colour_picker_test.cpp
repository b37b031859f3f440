/*
 * Checks that a CtrlColourPicker keeps its swatch, sliders, text boxes and colour in step,
 * whichever of them changes. A change enters through a typed box, a slider drag or SetColour, and
 * the tests read the outcome from the other parts. Some tests hand the picker a shared event
 * directly, while the last one sends mouse and key input through a RootWindow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlButton.h"
#include "CtrlColourPicker.h"
#include "CtrlLibrary.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlTextBox.h"
#include "FoundationLibrary.h"
#include "support/ctrl_probes.h"
#include "support/root_window.h"
#include "win/input.h"

using namespace VCtrl;

namespace {

class ColourPickerTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

// Boxes 0 to 2 hold red, green and blue, boxes 3 to 5 hue, lightness and saturation as decimals,
// and box 6 the hex form. Pure red reads 0, 0.5 and 1 in the middle group.
std::vector<std::string> Texts(CtrlColourPicker& picker) {
  std::vector<std::string> texts;
  for (int i = 0; i < 7; ++i) texts.push_back(picker.GetBox(i)->GetText().CString());
  return texts;
}

// The size passed to Create is ignored, so 10 by 10 becomes 170 by 180, but the origin is kept.
TEST_F(ColourPickerTest, ANewPickerIsWhiteAndAlwaysItsOwnSize) {
  ctrltest::Listener listener;
  CtrlColourPicker picker;
  picker.Create(1, {{5, 6}, {10, 10}}, nullptr, &listener);
  EXPECT_EQ(picker.GetFrame().origin.x, 5);
  EXPECT_EQ(picker.GetSize().width, 170);
  EXPECT_EQ(picker.GetSize().height, 180);
  EXPECT_EQ(Texts(picker),
            (std::vector<std::string>{"255", "255", "255", "0.000000", "1.000000", "0.000000", "ffffff"}));
  EXPECT_EQ(picker.GetColour()->ToCOLORREF(), win::RGB(255, 255, 255));
  struct Child {
    Ctrl* control;
    std::int32_t id;
    SRect frame;
  };
  // A sample of the children, with frames relative to the picker. Slider ids are 5000 plus the
  // index and those of the component boxes 5003 plus the index, so box 5 has 5008. The swatch and
  // the hex box carry -1.
  const std::vector<Child> children = {
      {picker.GetSwatch(), -1, {{3, 3}, {128, 128}}},       {picker.GetSlider(0), 5000, {{133, 3}, {10, 128}}},
      {picker.GetSlider(2), 5002, {{157, 3}, {10, 128}}},   {picker.GetBox(1), 5004, {{18, 148}, {35, 14}}},
      {picker.GetBox(5), 5008, {{73, 163}, {35, 14}}},      {picker.GetBox(6), -1, {{133, 148}, {35, 14}}},
      {picker.GetOkButton(), 5011, {{133, 163}, {35, 14}}},
  };
  for (const Child& c : children) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.control->GetId(), c.id);
    EXPECT_EQ(c.control->GetFrame().origin.x, c.frame.origin.x);
    EXPECT_EQ(c.control->GetFrame().origin.y, c.frame.origin.y);
    EXPECT_EQ(c.control->GetSize().width, c.frame.size.width);
    EXPECT_EQ(c.control->GetSize().height, c.frame.size.height);
    EXPECT_EQ(c.control->GetParent(), &picker);
  }
  EXPECT_FLOAT_EQ(picker.GetSlider(1)->GetFloatValue(), 1.0f);
  EXPECT_FLOAT_EQ(picker.GetSlider(1)->GetThumbProportion(), 0.05f);
  EXPECT_STREQ(picker.GetOkButton()->GetText().CString(), "OK");
  picker.Create(1, {{0, 0}, {300, 300}}, nullptr, &listener);
  // One swatch, three sliders, seven boxes, ten further children and the OK button make 22.
  EXPECT_EQ(picker.GetChildren()->Count(), 1 + 3 + 7 + 10 + 1) << "placed again, no second set of children";
}

// The colour is clamped to 0 to 255 while the typed text is left alone: 300 counts as 255 and -5
// as 0. A valid 128 puts the slider at 128 / 255, about 0.502, and gives 80 as the first hex pair.
TEST_F(ColourPickerTest, TypedComponentsAreHeldToTheRangeWhileTheBoxKeepsTheText) {
  struct Case {
    const char* typed;
    std::int32_t red;
    float slider;
    const char* hex;
  };
  const std::vector<Case> cases = {
      {"300", 255, 1.0f, "ffffff"}, {"-5", 0, 0.0f, "00ffff"}, {"128", 128, 128 / 255.0f, "80ffff"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CtrlColourPicker picker;
    picker.Create(1, {{0, 0}, {0, 0}}, nullptr, nullptr);
    CtrlTextBox* red = picker.GetBox(0);
    red->SetText(c.typed);
    // Stands for the end of typing. The picker learns from the event's source which box to read.
    picker.OnEvent(GetSharedEvent(red, kEventActivated, 0));
    EXPECT_EQ(picker.GetColour()->GetRed(), c.red);
    EXPECT_STREQ(red->GetText().CString(), c.typed) << "the box keeps what was typed";
    EXPECT_NEAR(picker.GetSlider(0)->GetFloatValue(), c.slider, 1e-6);
    EXPECT_STREQ(picker.GetBox(6)->GetText().CString(), c.hex);
    EXPECT_EQ(picker.GetSwatch()->GetColour().ToCOLORREF(), picker.GetColour()->ToCOLORREF());
  }
}

TEST_F(ColourPickerTest, SettingAColourFillsEveryField) {
  CtrlColourPicker picker;
  picker.Create(1, {{0, 0}, {0, 0}}, nullptr, nullptr);
  picker.SetColour(VColour(255, 0, 0, 255));
  EXPECT_EQ(Texts(picker), (std::vector<std::string>{"255", "0", "0", "0.000000", "0.500000", "1.000000", "ff0000"}));
  EXPECT_FLOAT_EQ(picker.GetSlider(0)->GetFloatValue(), 1.0f);
  EXPECT_FLOAT_EQ(picker.GetSlider(1)->GetFloatValue(), 0.0f);
  EXPECT_EQ(picker.GetSwatch()->GetColour().ToCOLORREF(), win::RGB(255, 0, 0));

  CtrlColourPicker early;
  early.SetColour(VColour(0, 0, 255, 255));
  early.Create(1, {{0, 0}, {0, 0}}, nullptr, nullptr);
  EXPECT_STREQ(early.GetBox(6)->GetText().CString(), "0000ff") << "a colour set before placing shows";
}

TEST_F(ColourPickerTest, DraggingAndTypingThroughTheWindowAndOkReportsThePicker) {
  ctrltest::RootWindow window(220, 220);
  ctrltest::Listener listener;
  auto* picker = new CtrlColourPicker();
  picker->Create(7, {{10, 10}, {0, 0}}, window.root, &listener);
  // The root keeps the picker alive from here on, so the raw pointer stays usable while the window
  // exists.
  picker->Release();
  // The green slider, flipped: its thumb starts at the top; drag it to the bottom.
  window.MoveAndSettle(10 + 150, 10 + 6);
  window.Press();
  // The slider ends at 3 + 128 = 131 within the picker. Dragging on to 150 makes sure that the
  // thumb reaches the bottom wherever it was grabbed.
  for (int y = 20; y <= 150; y += 10) window.MoveAndSettle(10 + 150, 10 + y);
  window.Release();
  EXPECT_EQ(picker->GetColour()->GetGreen(), 0);
  EXPECT_STREQ(picker->GetBox(6)->GetText().CString(), "ff00ff");
  EXPECT_STREQ(picker->GetBox(1)->GetText().CString(), "0");
  EXPECT_TRUE(listener.events.empty()) << "the owner hears only OK";

  // Lets time pass, so that the double click is not counted together with the press before it.
  window.Pause();
  window.DoubleClick(10 + 30, 10 + 140);
  ASSERT_TRUE(picker->GetBox(0)->IsEditing());
  window.Type("64");
  window.Key(win::VK_RETURN, "\r");
  // The typed 64 replaces the old 255 instead of being added to it. 64 is 40 in hex, and green is
  // still 0 from the drag, hence 4000ff.
  EXPECT_EQ(picker->GetColour()->GetRed(), 64);
  EXPECT_STREQ(picker->GetBox(6)->GetText().CString(), "4000ff");

  window.Pause();
  window.Click(10 + 150, 10 + 170);
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].type, kEventActivated);
  // The click lands on the inner OK button, but the owner must see the picker itself as the
  // source.
  EXPECT_EQ(listener.events[0].source, picker);
  EXPECT_EQ(listener.events[0].value, 0);
  window.Repaint();
  EXPECT_EQ(window.Pixel(10 + 50, 10 + 50), win::RGB(64, 0, 255)) << "the swatch";
  EXPECT_EQ(window.Pixel(10, 10), win::RGB(0, 0, 0)) << "the frame";
}

}  // namespace
