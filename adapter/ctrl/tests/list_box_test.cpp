/*
 * Checks a list box for its row arithmetic, selection, scrolling, keys, drawing and form storage,
 * partly by calling its handlers directly and partly through pointer and wheel input to a root
 * window. Table-driven tests build a fresh box for each case. Expectations rest on rows 13 pixels
 * high, a row count of height / 13, and a highest first line of line count less row count. The
 * selection and the first visible line are separate state that can move each other, so set-up
 * selects first, scrolls second and empties the records last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlLibrary.h"
#include "CtrlListBox.h"
#include "CtrlListBoxStyle.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "FoundationLibrary.h"
#include "VDictionary.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/ctrl_probes.h"
#include "support/forms.h"
#include "support/root_window.h"
#include "support/surface.h"
#include "win/input.h"

using namespace VCtrl;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kRed, ctrltest::kBlue, ctrltest::kGreenPaper;
using ctrltest::Listener;
using ctrltest::Probe;

namespace {

const VColour kDefaultBarGrey(150, 150, 150, 255);

// The capture and the style registry are global and outlive a single test. Some tests press on a
// box without releasing, so a capture left behind could point at a box that is gone.
class ListBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override {
    SetCaptureCtrl(nullptr);
    CtrlStyle::ClearRegistry();
  }
};

// A list box under a recording parent, with `lines` lines "line 0", "line 1", ...
struct Fixture {
  explicit Fixture(std::int32_t lines, SSize size = {120, 188}, CtrlStyle* style = nullptr) {
    parent.SetFrame(0, 0, 400, 400);
    box = new CtrlListBox(style);
    box->Create(4, {{0, 0}, size}, &parent, &listener);
    for (std::int32_t i = 0; i < lines; ++i) box->AddItem(("line " + std::to_string(i)).c_str());
    parent.invalidations.clear();
    listener.events.clear();
  }
  ~Fixture() { box->Release(); }
  Probe parent{"parent"};
  Listener listener;
  CtrlListBox* box = nullptr;
};

TEST_F(ListBoxTest, RowsFollowTheHeightAndAFullListScrollsToItsEnd) {
  // 188 / 13 gives 14 whole rows, so 14 lines just fit and the slider stays hidden at x 120 - 10 =
  // 110.
  Fixture f(14);
  EXPECT_EQ(f.box->GetRowCount(), 14);
  EXPECT_FALSE(f.box->IsOverflowing());
  EXPECT_FALSE(f.box->GetSlider()->IsVisible());
  EXPECT_EQ(f.box->GetSlider()->GetId(), 1);
  EXPECT_EQ(f.box->GetSlider()->GetFrame().origin.x, 110);
  // The fifteenth line is the first to overflow. The thumb covers 14 of 15 lines, and the first
  // line can be 0 or 1, so standing at 1 is slider value 1 / 1.
  f.box->AddItem("line 14");
  EXPECT_TRUE(f.box->IsOverflowing());
  EXPECT_TRUE(f.box->GetSlider()->IsVisible());
  EXPECT_EQ(f.box->GetFirstVisibleLine(), 1);
  EXPECT_FLOAT_EQ(f.box->GetSlider()->GetThumbProportion(), 14.0f / 15.0f);
  EXPECT_FLOAT_EQ(f.box->GetSlider()->GetFloatValue(), 1.0f);
  EXPECT_EQ(f.box->GetIntValue(), 0) << "adding keeps the selection";
  f.box->AddItem(nullptr);
  EXPECT_EQ(f.box->GetLineCount(), 15);

  f.box->SetSliderWidth(14);
  EXPECT_EQ(f.box->GetSlider()->GetFrame().origin.x, 106);
  EXPECT_EQ(f.box->GetSlider()->GetSize().width, 14);
}

TEST_F(ListBoxTest, SelectClampsScrollsAndReportsWhenAsked) {
  struct Case {
    const char* name;
    std::int32_t lines, start, index;
    bool notify;
    std::int32_t selected, first;
    std::size_t events;
    bool redrawn;
  };
  const std::vector<Case> cases = {
      {"a negative index clears quietly", 3, 1, -5, true, -1, 0, 0, false},
      {"beyond the lines selects the last", 3, 0, 100, true, 2, 0, 1, true},
      {"the same line changes nothing", 3, 1, 1, true, 1, 0, 0, false},
      {"not asked to report", 3, 0, 2, false, 2, 0, 0, true},
      {"below the rows scrolls it into the last row", 30, 0, 20, true, 20, 7, 1, true},
      {"the last row itself also scrolls by one", 30, 0, 13, true, 13, 0, 1, true},
      {"above the rows scrolls it to the top", 30, 16, 3, true, 3, 3, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.lines);
    // A full list stands at its end after filling. It goes to the top, takes its start selection
    // and is scrolled once more, because selecting may itself scroll.
    f.box->ScrollTo(0);
    f.box->SetIntValue(c.start);
    f.box->ScrollTo(c.start);
    // Just the redraw record is emptied. The listener's is not, so the expected counts also hold
    // SetIntValue to selecting without a report.
    f.parent.invalidations.clear();
    // True is expected even for a clamped, cleared or unchanged index, so the result does not tell
    // whether the selection moved.
    EXPECT_TRUE(f.box->Select(c.index, c.notify));
    EXPECT_EQ(f.box->GetSelectedIndex(), c.selected);
    ASSERT_EQ(f.listener.events.size(), c.events);
    if (c.events) {
      EXPECT_EQ(f.listener.events[0].type, kEventActivated);
      EXPECT_EQ(f.listener.events[0].source, f.box);
    }
    EXPECT_EQ(!f.parent.invalidations.empty(), c.redrawn);
    if (c.lines > 14 && c.redrawn) {
      EXPECT_EQ(f.box->GetFirstVisibleLine(), c.first);
    }
  }
}

TEST_F(ListBoxTest, APressSelectsTheRowUnderItUnlessTheStyleForbids) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int32_t lines, first;
    int y;
    bool taken;
    std::int32_t selected;
  };
  const std::vector<Case> cases = {
      {"second row", 0, 3, 0, 15, true, 1},
      {"the two top pixels", 0, 3, 0, 1, true, 0},
      {"third row of a scrolled list", 0, 30, 10, 30, true, 12},
      {"no selection", kListBoxNoSelection, 3, 0, 15, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* style = new CtrlListBoxStyle(nullptr, c.flags);
    Fixture f(c.lines, {120, 188}, style);
    style->Release();
    f.box->ScrollTo(c.first);
    EXPECT_EQ(f.box->OnLeftButtonDown({5, c.y}, 0), c.taken);
    EXPECT_EQ(f.box->GetIntValue(), c.selected);
  }
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndAnswerTrueOnlyForTheirOwn) {
  struct Case {
    const char* name;
    std::int32_t start, first;
    int key;
    bool taken;
    std::int32_t selected, firstAfter;
  };
  // 30 lines, 14 rows.
  const std::vector<Case> cases = {
      {"down", 5, 0, win::VK_DOWN, true, 6, 0},
      {"down on the last line", 29, 16, win::VK_DOWN, true, 29, 16},
      {"up", 5, 0, win::VK_UP, true, 4, 0},
      {"up on line 0", 0, 0, win::VK_UP, true, 0, 0},
      {"home", 20, 16, win::VK_HOME, true, 0, 0},
      {"end", 0, 0, win::VK_END, true, 29, 16},
      {"page down", 0, 0, win::VK_NEXT, true, 26, 13},
      {"page up", 20, 16, win::VK_PRIOR, true, 3, 3},
      {"a letter", 5, 0, 'A', false, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(30);
    f.box->SetIntValue(c.start);
    // Scrolling comes after selecting, since selecting can move the first line away from the one
    // the case asks for.
    f.box->ScrollTo(c.first);
    f.listener.events.clear();
    EXPECT_EQ(f.box->OnKeyDown(c.key, 0), c.taken);
    EXPECT_EQ(f.box->GetIntValue(), c.selected);
    EXPECT_EQ(f.box->GetFirstVisibleLine(), c.firstAfter);
    EXPECT_EQ(f.listener.events.size(), c.selected != c.start ? 1u : 0u);
    // 16 is the highest first line, so the slider value is the first line's share of it: 13 / 16
    // after page down.
    EXPECT_FLOAT_EQ(f.box->GetSlider()->GetFloatValue(), static_cast<float>(c.firstAfter) / 16.0f);
  }
}

TEST_F(ListBoxTest, RemoveAllClearsLinesSelectionAndSlider) {
  Fixture f(30);
  f.box->SetIntValue(20);
  // Empties the list without a report. The selection goes to -1 rather than 0, and the thumb fills
  // the track.
  f.box->RemoveAll();
  EXPECT_EQ(f.box->GetLineCount(), 0);
  EXPECT_EQ(f.box->GetIntValue(), -1);
  EXPECT_EQ(f.box->GetFirstVisibleLine(), 0);
  EXPECT_FALSE(f.box->GetSlider()->IsVisible());
  EXPECT_FALSE(f.box->IsOverflowing());
  EXPECT_FLOAT_EQ(f.box->GetSlider()->GetThumbProportion(), 1.0f);
  EXPECT_TRUE(f.listener.events.empty());
  EXPECT_FALSE(f.box->OnDoubleClick({3, 3}, 0));
}

TEST_F(ListBoxTest, TheSliderAndTheWheelScrollWithoutChangingTheSelection) {
  ctrltest::RootWindow window(300, 250);
  Listener listener;
  auto* box = new CtrlListBox();
  box->Create(1, {{10, 10}, {120, 188}}, window.root, &listener);
  for (int i = 0; i < 30; ++i) box->AddItem(("line " + std::to_string(i)).c_str());
  box->ScrollTo(0);
  box->SetIntValue(2);
  window.Repaint();
  // The thumb: 14/30 of a track of 184, at the top of the slider at x 120..129.
  window.MoveAndSettle(125, 20);
  window.Press();
  // Forty one-pixel steps out of a travel of about 184 - 86 = 98 pixels are worth some six of the
  // 16 lines; the test asks just for movement.
  for (int y = 21; y <= 60; ++y) window.MoveAndSettle(125, y);
  window.Release();
  EXPECT_GT(box->GetFirstVisibleLine(), 0);
  EXPECT_EQ(box->GetIntValue(), 2);
  const std::int32_t dragged = box->GetFirstVisibleLine();

  window.Click(50, 15);  // the first visible row: selects it and takes the focus
  EXPECT_EQ(box->GetIntValue(), dragged);
  win::SetFocus(window.window);
  window.MoveAndSettle(50, 50);
  window.Wheel(-120);
  window.Wheel(-120);
  EXPECT_GT(box->GetFirstVisibleLine(), dragged) << "notches towards the user scroll down";
  EXPECT_EQ(box->GetIntValue(), dragged);
  box->Release();
}

TEST_F(ListBoxTest, LinesSelectionBarAndBorderAreDrawnInTheirColours) {
  struct Case {
    const char* name;
    std::int32_t flags;  // -1: no style
    VColour bar, background, border;
  };
  const std::vector<Case> cases = {
      {"no style", -1, kDefaultBarGrey, kWhite, kBlack},
      {"style colours", 0, kRed, kWhite, kBlue},
      {"unmarked selection", kListBoxUnmarkedSelection, kWhite, kWhite, kBlue},
      {"no background", kListBoxNoBackground, kRed, kGreenPaper, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtrlListBoxStyle* style = nullptr;
    if (c.flags >= 0) {
      style = new CtrlListBoxStyle(nullptr, static_cast<std::uint32_t>(c.flags));
      style->SetHighlightColour(kRed);
      style->SetBorderColour(kBlue);
      style->SetTextColour(kBlue);
    }
    CtrlListBox box(style);
    if (style) style->Release();
    box.Create(1, {{0, 0}, {80, 40}}, nullptr, nullptr);
    box.AddItem("Wwww");
    box.AddItem("Wwww");
    box.SetIntValue(1);
    ctrltest::Surface surface(90, 50, kGreenPaper);
    box.DrawContent(surface.context);
    EXPECT_TRUE(surface.Is(0, 0, c.border));
    EXPECT_TRUE(surface.Is(79, 39, c.border));
    EXPECT_TRUE(surface.Is(80, 40, kGreenPaper));
    EXPECT_TRUE(surface.Is(2, 15, c.bar)) << "the bar of line 1 starts at (2, 15)";
    EXPECT_TRUE(surface.Is(78, 26, c.bar)) << "and is 12 high";
    EXPECT_TRUE(surface.Is(78, 27, c.background));
    EXPECT_TRUE(surface.Is(1, 15, c.background));
    int ink = 0;
    const VColour& text = style ? kBlue : kBlack;
    for (int y = 1; y < 13; ++y)
      for (int x = 4; x < 60; ++x) ink += surface.Is(x, y, text);
    EXPECT_GT(ink, 0) << "line 0 in the text colour";
  }
}

TEST_F(ListBoxTest, TextStopsAtTheSliderWhenItShows) {
  auto* style = new CtrlListBoxStyle();
  style->SetTextColour(kBlue);
  CtrlListBox box(style);
  style->Release();
  // 30 / 13 gives 2 rows, so four lines overflow and the slider covers x 30 to 39 of a box 40
  // wide.
  box.Create(1, {{0, 0}, {40, 30}}, nullptr, nullptr);
  for (int i = 0; i < 4; ++i) box.AddItem("WWWWWWWWWWWWWWWWWWWW");
  ASSERT_TRUE(box.GetSlider()->IsVisible());
  box.SetIntValue(-1);
  ctrltest::Surface surface(40, 30, kGreenPaper);
  box.DrawContent(surface.context);
  int textInk = 0;
  int beyond = 0;
  for (int y = 1; y < 29; ++y)
    for (int x = 1; x < 40; ++x) (x < 30 ? textInk : beyond) += surface.Is(x, y, kBlue);
  EXPECT_GT(textInk, 0);
  EXPECT_EQ(beyond, 0) << "nothing of the text under the slider";
}

TEST_F(ListBoxTest, StyleFormsCarryTheColoursAndTheSliderStyle) {
  auto* slider = new CtrlSliderStyle(kRed, VColour(90, 90, 90, 255), kSliderShiftFine);
  slider->SetName("bar");
  auto* style = new CtrlListBoxStyle(slider, kListBoxNoBackground);
  slider->Release();
  style->SetName("list");
  style->SetHighlightColour(kBlue);
  const std::string written = ctrltest::WriteForm("list", style);
  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, written));
  auto* read = new CtrlListBoxStyle();
  ASSERT_TRUE(in.ReadObject("list", read));
  EXPECT_EQ(read->GetHighlightColour().ToCOLORREF(), kBlue.ToCOLORREF());
  ASSERT_NE(read->GetSliderStyle(), nullptr);
  EXPECT_EQ(read->GetSliderStyle()->GetBorderColour().ToCOLORREF(), kRed.ToCOLORREF());
  EXPECT_EQ(read->GetSliderStyle()->GetSliderColour().ToCOLORREF(), win::RGB(90, 90, 90));
  // Addresses are compared, so index 0 must give the style's own highlight colour and index 1 its
  // own text colour, not copies.
  EXPECT_EQ(read->GetColourAt(0), &read->GetHighlightColour());
  EXPECT_EQ(read->GetColourAt(1), &read->GetTextColour());
  read->Release();
  style->Release();

  auto* plain = new CtrlListBoxStyle();
  VFoundation::VDictionary* properties = plain->GetProperties();
  std::vector<std::string> keys;
  for (std::int32_t i = 0; i < properties->Count(); ++i)
    keys.push_back(static_cast<VString*>(properties->KeyAtIndex(i))->CString());
  // Vector equality also checks the order, so adding, removing or moving a property changes this
  // expectation.
  EXPECT_EQ(keys, (std::vector<std::string>{"Style name", "highlight", "noDefaultDrawing", "noMouseOverEvent",
                                            "colBorder", "colHighlight", "colText"}));
  properties->Release();
  plain->Release();
}

TEST_F(ListBoxTest, AFormMakesAListBoxWithItsSliderUnderTheNamedStyle) {
  const std::string text =
      "<form><object class='Ctrl' name='p'>"
      "<object class='CtrlListBoxStyle' name='ls'/>"
      "<object class='CtrlListBox' name='l' style='ls' rect='[x:0 y:0 w:100 h:130]'/></object></form>";
  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, text));
  Ctrl panel;
  ASSERT_TRUE(in.ReadObject("p", &panel));
  auto* box = dynamic_cast<CtrlListBox*>(panel.FindChildByName("l", false));
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->GetStyle()->GetName()->CString(), "ls");
  // The height of 130 comes from the form's rect and gives 130 / 13 = 10 rows.
  EXPECT_EQ(box->GetRowCount(), 10);
  ASSERT_NE(box->GetSlider(), nullptr);
  EXPECT_EQ(box->GetSlider()->GetParent(), box);
}

}  // namespace
