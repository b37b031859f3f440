/*
 * Checks how CtrlComboBox ties together its shown text, its selected index and the pop-up menu
 * that holds its items. The first tests use a box alone; the others place one in a RootWindow
 * through the OpenCombo fixture. A press on the box attaches the menu to the root and gives it the
 * capture. The release then goes to the menu, which closes, and the box takes over the choice and
 * reports to its own listener.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlComboBox.h"
#include "CtrlLibrary.h"
#include "CtrlMenuItem.h"
#include "CtrlPopUpMenu.h"
#include "CtrlTextBoxStyle.h"
#include "FoundationLibrary.h"
#include "support/colours.h"
#include "support/root_window.h"

using namespace VCtrl;
using ctrltest::EventLog;
using ctrltest::kBlack, ctrltest::kBlue, ctrltest::kYellow;
using ctrltest::RootWindow;

namespace {

class ComboBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

// Text and index are kept apart: the box can show a text that no item has, and adding or removing
// items leaves the text alone.
TEST_F(ComboBoxTest, ItemsIndexesAndTheShownText) {
  CtrlComboBox combo;
  EXPECT_EQ(combo.GetMenu()->GetId(), 9999);
  EXPECT_EQ(combo.GetItemCount(), 0);
  combo.SetText("kept");
  combo.SetIntValue(3);
  EXPECT_STREQ(combo.GetText().CString(), "kept") << "no item: the text stays";
  combo.AddItem("No", nullptr);
  combo.AddItem("Yes", nullptr);
  EXPECT_EQ(combo.GetItemCount(), 2);
  EXPECT_STREQ(combo.GetText().CString(), "kept") << "adding an item does not change the text";
  EXPECT_EQ(combo.GetMenu()->ItemAt(1)->GetId(), 1);
  struct Case {
    const char* text;
    std::int32_t index;
  };
  // The match is exact and respects case, so "yes" is not found although "Yes" is there.
  for (const Case& c : {Case{"Yes", 1}, Case{"No", 0}, Case{"yes", -1}, Case{"", -1}})
    EXPECT_EQ(combo.IndexOfText(c.text), c.index) << c.text;
  struct Select {
    std::int32_t value;
    std::int32_t index;
    const char* text;
  };
  // A value out of range is held to the nearest item: with two items 5 selects index 1 and -3
  // selects index 0.
  for (const Select& s : {Select{5, 1, "Yes"}, Select{-3, 0, "No"}, Select{1, 1, "Yes"}}) {
    SCOPED_TRACE(s.value);
    combo.SetIntValue(s.value);
    EXPECT_EQ(combo.GetIntValue(), s.index);
    EXPECT_EQ(combo.GetSelectedIndex(), s.index);
    EXPECT_STREQ(combo.GetText().CString(), s.text);
    EXPECT_STREQ(combo.GetSelectedText(), s.text);
  }
  combo.RemoveAllItems();
  EXPECT_STREQ(combo.GetText().CString(), "Yes");
  // Index 0 does not prove that an item exists. With no items GetSelectedText gives null, so
  // callers have to check it.
  EXPECT_EQ(combo.GetSelectedIndex(), 0);
  EXPECT_EQ(combo.GetSelectedText(), nullptr);
}

// The text is taken over in every case, but the index moves just for an exact match. A null value
// changes nothing.
TEST_F(ComboBoxTest, AStringValueNamingAnItemChoosesIt) {
  CtrlComboBox combo;
  combo.AddItem("No", nullptr);
  combo.AddItem("Yes", nullptr);
  combo.SelectIndex(0);
  struct Case {
    const char* value;
    std::int32_t index;
    const char* text;
  };
  // The rows build on each other: "Maybe" and "yes" keep index 0 because the "No" row chose it.
  for (const Case& c : {Case{"Yes", 1, "Yes"}, Case{"No", 0, "No"}, Case{"Maybe", 0, "Maybe"}, Case{"yes", 0, "yes"}}) {
    SCOPED_TRACE(c.value);
    VString value(c.value);
    combo.SetStringValue(&value);
    EXPECT_EQ(combo.GetSelectedIndex(), c.index);
    EXPECT_STREQ(combo.GetText().CString(), c.text);
    EXPECT_STREQ(combo.GetStringValue(), c.text);
  }
  combo.SetStringValue(nullptr);
  EXPECT_STREQ(combo.GetText().CString(), "yes");
}

// A combo box with "No" and "Yes" at (20, 30), 90 x 18, in a root 300 x 200.
class OpenCombo : public ComboBoxTest {
 protected:
  void SetUp() override {
    ComboBoxTest::SetUp();
    style = new CtrlTextBoxStyle(kBlack, kBlack, kYellow, kBlue);
    combo = new CtrlComboBox(style);
    combo->AddItem("No", nullptr);
    combo->AddItem("Yes", nullptr);
    combo->SelectIndex(0);
    combo->Create(3, {{20, 30}, {90, 18}}, window.root, &log);
  }
  void TearDown() override {
    // A test may have removed and released the box already; a second release would be one too
    // many.
    if (combo) {
      window.root->RemoveChild(combo);
      combo->Release();
    }
    style->Release();
    ComboBoxTest::TearDown();
  }
  // The menu has a parent just while it is shown, so its parent tells open from closed.
  bool MenuOpen() const { return combo->GetMenu()->GetParent() == window.root; }
  // Press on the box, move to (x, y) of the root, release there.
  void PressDragRelease(int x, int y) {
    window.MoveTo(30, 35);
    win::headless::Press(win::headless::Button::Left);
    window.MoveTo(x, y, 20);
    win::headless::Release(win::headless::Button::Left, 20);
    EXPECT_TRUE(win::headless::RunUntilIdle());
  }

  RootWindow window;
  CtrlTextBoxStyle* style = nullptr;
  // Set to null by a test that gives up the box early.
  CtrlComboBox* combo = nullptr;
  EventLog log;
};

// The closed menu already has its place, ready to be attached: the box ends at 30 + 18 = 48, and
// one line less is 47.
TEST_F(OpenCombo, TheClosedMenuWaitsOneLineAboveTheBoxBottomWithoutParent) {
  const SRect frame = combo->GetMenu()->GetFrame();
  EXPECT_EQ(frame.origin.x, 20);
  EXPECT_EQ(frame.origin.y, 30 + 18 - 1);
  EXPECT_EQ(frame.size.width, 90);
  EXPECT_EQ(combo->GetMenu()->GetParent(), nullptr);
  EXPECT_EQ(combo->GetMenu()->GetListener(), static_cast<ICtrlListener*>(combo));
}

TEST_F(OpenCombo, APressOpensTheListBelowTheBoxAndHoldsItWhileTheButtonIsDown) {
  window.MoveTo(30, 35);
  win::headless::Press(win::headless::Button::Left);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  EXPECT_TRUE(MenuOpen());
  EXPECT_EQ(combo->GetMenu()->GetFrame().origin.y, 48);
  // Two lines of 12 pixels and 5 more for the edges, 29 in all.
  EXPECT_EQ(combo->GetMenu()->GetFrame().size.height, 2 * 12 + 4 + 1);
  EXPECT_EQ(GetCaptureCtrl(), combo->GetMenu());
  win::headless::Release(win::headless::Button::Left);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  EXPECT_FALSE(MenuOpen());
}

// Each row starts from the choice of the row before. A release on the box therefore keeps "Yes",
// and a release outside keeps "No".
TEST_F(OpenCombo, ChoosingOrNotEveryReleaseReportsActivationWithTheMenusPoint) {
  struct Case {
    const char* name;
    int x, y;  // release point in the root
    std::int32_t index;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"drag onto Yes", 40, 48 + 2 + 12 + 5, 1, "Yes"},
      {"press and release on the box", 30, 35, 1, "Yes"},
      {"drag onto No", 40, 48 + 2 + 5, 0, "No"},
      {"release outside", 250, 150, 0, "No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.entries.clear();
    window.Pause();
    PressDragRelease(c.x, c.y);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(combo->GetIntValue(), c.index);
    EXPECT_STREQ(combo->GetText().CString(), c.text);
    std::vector<EventLog::Entry> activations;
    for (const auto& e : log.entries)
      if (e.type == kEventActivated) activations.push_back(e);
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].source, combo);
    // The point is relative to the menu at (20, 48), not to the box. A release on the box at (30,
    // 35) therefore reports (10, -13).
    EXPECT_EQ(activations[0].x, c.x - 20) << "the menu's point";
    EXPECT_EQ(activations[0].y, c.y - 48);
  }
}

TEST_F(OpenCombo, ADisabledBoxTakesNoPressAndAClosingMenuReportsNothing) {
  combo->SetEnabled(false);
  EXPECT_FALSE(combo->OnLeftButtonDown({5, 5}, 0));
  EXPECT_FALSE(MenuOpen());
  // Disabled while open: a close without choice is not passed on.
  combo->SetEnabled(true);
  combo->OnLeftButtonDown({5, 5}, 0);
  ASSERT_TRUE(MenuOpen());
  // In the same situation an enabled box would report an activation, as the test above shows.
  combo->SetEnabled(false);
  combo->GetMenu()->OnLeftButtonUp({5, 5}, 0);
  EXPECT_FALSE(MenuOpen());
  EXPECT_TRUE(log.entries.empty());
}

TEST_F(OpenCombo, NearTheBottomTheListOpensAboveTheBox) {
  combo->SetFrame(20, 180, 90, 18);
  combo->OnLeftButtonDown({5, 5}, 0);
  ASSERT_TRUE(MenuOpen());
  // Below the box the list would run from 198 to 227 in a root 200 high, so it opens upwards, at
  // 198 - 28 - 18 = 152.
  EXPECT_EQ(combo->GetMenu()->GetFrame().origin.y, 198 - 28 - 18);
  // Closes the list, so that the menu is off the root before TearDown removes the box.
  combo->GetMenu()->OnLeftButtonUp({5, 5}, 0);
}

TEST_F(OpenCombo, TheFaceShowsTheChoiceInTheBoxStyle) {
  combo->SelectIndex(1);
  win::headless::Picture p = window.Picture();
  // Pixel values hold red in the high byte and blue in the low one, so 0x0000FF is the style's
  // blue and 0xFFFF00 its yellow.
  EXPECT_EQ(p.At(20, 30), 0x0000FFu) << "frame in the border colour";
  EXPECT_EQ(p.At(100, 40), 0xFFFF00u) << "fill in the background colour";
  int text = 0;
  for (int y = 31; y < 47; ++y)
    for (int x = 22; x < 60; ++x)
      if (p.At(x, y) == 0) ++text;
  EXPECT_GT(text, 10);
}

TEST_F(OpenCombo, TheListenerMayRemoveTheBoxWhenTheChoiceArrives) {
  // The box is given up in the middle of its own report, so the box and its menu have to cope with
  // that until the calls in progress have returned. Setting the pointer to null tells TearDown to
  // leave it alone.
  log.then = [this](CtrlEvent* event) {
    if (event->type != kEventActivated) return;
    window.root->RemoveChild(combo);
    combo->Release();
    combo = nullptr;
  };
  PressDragRelease(40, 48 + 2 + 12 + 5);
  EXPECT_EQ(combo, nullptr);
  EXPECT_EQ(window.root->GetChildren()->Count(), 0);
}

}  // namespace
