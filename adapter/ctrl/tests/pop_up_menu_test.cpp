/*
 * Drives a pop-up menu mostly by calling its selection and mouse methods directly, then reads back
 * the selection, the first shown item, the frame and the drawn pixels. Popup puts the menu under
 * the root, works out its height from the rows and makes it the capture control; a button release
 * closes it and sends one event to the listener. Scrolling runs on a timer, so those tests pump
 * messages until a state is reached. The capture control and the style registry outlive a single
 * test, which is why teardown resets them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlLibrary.h"
#include "CtrlMenuItem.h"
#include "CtrlPopUpMenu.h"
#include "CtrlPopUpMenuStyle.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "FoundationLibrary.h"
#include "VImage.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/root_window.h"
#include "support/surface.h"
#include "win/clock.h"

using namespace VCtrl;
using ctrltest::EventLog;
using ctrltest::kBlack, ctrltest::kWhite, ctrltest::kBlue, ctrltest::kYellow, ctrltest::kGreenPaper;
using ctrltest::RootWindow;

namespace {

class PopUpMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  // The registry is static, so styles registered by one test must not be left for the next.
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

// A menu of `count` items "item 0", "item 1", ... 80 wide.
CtrlPopUpMenu* MenuOf(std::int32_t count, CtrlStyle* style = nullptr) {
  // The caller owns the reference from new and must Release it. Each item's id equals its index,
  // and the height stays 0 because Popup works it out from the rows.
  auto* menu = new CtrlPopUpMenu(style);
  for (std::int32_t i = 0; i < count; ++i) menu->AddItem(("item " + std::to_string(i)).c_str(), i, nullptr);
  menu->SetFrame(0, 0, 80, 0);
  return menu;
}

TEST_F(PopUpMenuTest, ItemsSelectionAndTheFirstShownItem) {
  CtrlPopUpMenu* menu = MenuOf(10);
  EXPECT_EQ(menu->GetId(), 9999);
  EXPECT_EQ(menu->GetItemCount(), 10);
  EXPECT_STREQ(menu->ItemText(3), "item 3");
  EXPECT_EQ(menu->ItemText(10), nullptr);
  EXPECT_EQ(menu->ItemText(-1), nullptr);
  EXPECT_EQ(menu->ItemAt(4)->GetId(), 4);
  RootWindow window;
  menu->Popup({0, 0}, 5, window.root, nullptr, -1);
  EXPECT_EQ(menu->GetShownCount(), 5);
  struct Case {
    std::int32_t index;
    bool accepted;
    std::int32_t selected, first;
  };
  // An accepted index becomes the first shown item, but no later than 10 - 5 = 5, so that five
  // rows stay filled: 2 gives 2, and 6 gives 5 although it was already visible in rows 2..6. A
  // refused index changes neither the selection nor the scroll position.
  for (const Case& c : {Case{9, true, 9, 5}, Case{2, true, 2, 2}, Case{6, true, 6, 5}, Case{10, false, 6, 5},
                        Case{-1, false, 6, 5}, Case{0, true, 0, 0}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(menu->SelectIndex(c.index), c.accepted);
    EXPECT_EQ(menu->GetSelectedIndex(), c.selected);
    EXPECT_EQ(menu->GetFirstShown(), c.first);
  }
  EXPECT_STREQ(menu->SelectedText(), "item 0");
  window.root->RemoveChild(menu);
  menu->RemoveAllItems();
  EXPECT_EQ(menu->GetItemCount(), 0);
  EXPECT_EQ(menu->GetShownCount(), 0);
  EXPECT_EQ(menu->SelectedText(), nullptr);
  menu->Release();
}

TEST_F(PopUpMenuTest, TheMenuOpensBelowThePointOrAboveTheOwnerWhenItDoesNotFit) {
  struct Case {
    const char* name;
    std::int32_t items, maximum;
    std::int32_t y, rootHeight, ownerHeight;
    std::int32_t width;  // of the closed menu
    std::int32_t top, height;
  };
  // Heights are 12 per row, plus 4 for borders when the menu has a width, plus 1: five rows give
  // 65. At y 100 the menu ends at 165, within the root's 320. At y 300 it would end at 365, so it
  // moves up by its height less one and by the owner's height: 300 - 64 - 18 = 218. An owner
  // height of -1 takes nothing off. A maximum of 0 shows all items, a negative one none.
  const std::vector<Case> cases = {
      {"fits below", 10, 5, 100, 320, 18, 80, 100, 65},
      {"opens upward above the owner", 10, 5, 300, 320, 18, 80, 300 - 64 - 18, 65},
      {"opens upward, no owner height", 10, 5, 300, 320, -1, 80, 300 - 64, 65},
      {"all items", 3, 0, 10, 320, 18, 80, 10, 3 * 12 + 4 + 1},
      {"no width: no border rows", 3, 0, 10, 320, 18, 0, 10, 3 * 12 + 1},
      {"no items", 0, 5, 10, 320, 18, 80, 10, 1},
      {"a negative maximum", 10, -3, 10, 320, 18, 80, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RootWindow window(300, c.rootHeight);
    CtrlPopUpMenu* menu = MenuOf(c.items);
    menu->SetFrame(0, 0, c.width, 0);
    EventLog log;
    menu->Popup({20, c.y}, c.maximum, window.root, &log, c.ownerHeight);
    EXPECT_EQ(menu->GetParent(), window.root);
    EXPECT_EQ(menu->GetDepth(), 20);
    EXPECT_EQ(GetCaptureCtrl(), menu);
    EXPECT_EQ(menu->GetFrame().origin.x, 20);
    EXPECT_EQ(menu->GetFrame().origin.y, c.top);
    EXPECT_EQ(menu->GetFrame().size.height, c.height);
    EXPECT_EQ(menu->GetFrame().size.width, c.width);
    // Popup made the menu the program-wide capture control, so that is withdrawn before the menu
    // is released.
    SetCaptureCtrl(nullptr);
    window.root->RemoveChild(menu);
    menu->Release();
  }
}

TEST_F(PopUpMenuTest, AnImageRaisesTheRowHeight) {
  RootWindow window;
  auto* image = new VFoundation::VImage();
  image->SetBitmap(win::CreateBitmap(16, 20, 1, 32, nullptr));
  CtrlPopUpMenu* menu = MenuOf(2);
  menu->AddItem("pictured", 2, image);
  menu->Popup({0, 0}, 0, window.root, nullptr, -1);
  // One pictured item sets the height of all rows: the 20 pixel high image gives 19 against 12 for
  // text alone, so the menu is 3 x 19 + 4 + 1 = 62 high.
  EXPECT_EQ(menu->GetItemHeight(), 19);
  EXPECT_EQ(menu->GetFrame().size.height, 3 * 19 + 4 + 1);
  SetCaptureCtrl(nullptr);
  window.root->RemoveChild(menu);
  menu->Release();
  image->Release();
}

// Ten items, five shown at (20, 10) in a root 300 x 320.
class OpenMenu : public PopUpMenuTest {
 protected:
  void SetUp() override {
    PopUpMenuTest::SetUp();
    menu = MenuOf(10);
    menu->Popup({20, 10}, 5, window.root, &log, 18);
  }
  void TearDown() override {
    SetCaptureCtrl(nullptr);
    window.root->RemoveChild(menu);
    menu->Release();
    PopUpMenuTest::TearDown();
  }
  // Pumps until the first shown item is `first`; the virtual time it took.
  win::DWORD ScrollTo(std::int32_t first) const {
    // A timeout is recorded as a failure but does not stop the test; the returned time then only
    // tells how long the wait was.
    const win::DWORD start = win::GetTickCount();
    EXPECT_TRUE(win::PumpUntil([&] { return menu->GetFirstShown() == first; }, 5000)) << first;
    return win::GetTickCount() - start;
  }

  RootWindow window{300, 320};
  CtrlPopUpMenu* menu = nullptr;
  EventLog log;
};

TEST_F(OpenMenu, ThePointerRowSelectsAndBeyondTheRowsSetsTheScrollStep) {
  struct Case {
    std::int32_t y;
    std::int32_t selected;
    bool scrolling;
    std::int32_t step;
  };
  // Nothing happens until the pointer has been inside the menu.
  menu->OnMouseMove({10, 86}, 0);
  EXPECT_FALSE(menu->IsAutoScrolling());
  EXPECT_EQ(menu->GetSelectedIndex(), 0);
  // The row is (y - 2) / 12 because of the border: 15 gives row 1 and 59 row 4, the last one
  // shown. y 1 is inside the frame but above the rows, so it already scrolls. The step grows with
  // the distance: 86 is row 7 and gives 1, 146 is row 12 and gives 3. The selection stays at 4
  // because no messages are pumped between these calls.
  for (const Case& c : {Case{15, 1, false, 1}, Case{2, 0, false, 1}, Case{59, 4, false, 1}, Case{1, 4, true, 1},
                        Case{86, 4, true, 1}, Case{146, 4, true, 3}, Case{-40, 4, true, 2}}) {
    SCOPED_TRACE(c.y);
    menu->OnMouseMove({10, c.y}, 0);
    EXPECT_EQ(menu->GetSelectedIndex(), c.selected);
    EXPECT_EQ(menu->IsAutoScrolling(), c.scrolling);
    EXPECT_EQ(menu->GetScrollStep(), c.step);
  }
}

TEST_F(OpenMenu, HoldingThePointerBelowScrollsOneStepEvery100Milliseconds) {
  menu->OnMouseMove({10, 20}, 0);  // inside: row 1
  menu->OnMouseMove({10, 86}, 0);  // row 7: one item per tick
  // The time of this first step is not checked, since a new timer waits for the root's next tick.
  // Scrolling down selects the last shown item, first + 4, so 1 gives 5.
  ScrollTo(1);
  EXPECT_EQ(menu->GetSelectedIndex(), 5);
  EXPECT_EQ(ScrollTo(2), 100u);
  EXPECT_EQ(menu->GetSelectedIndex(), 6);
  menu->OnMouseMove({10, 146}, 0);  // row 12: three per tick
  // The new step applies at the next tick of the running timer: the first item goes from 2 to 5,
  // and the move does not restart the 100 ms wait.
  EXPECT_EQ(ScrollTo(5), 100u);
  EXPECT_EQ(menu->GetSelectedIndex(), 9);
  // The next step would pass the end: the last items stay shown and the timer stops.
  ASSERT_TRUE(win::PumpUntil([&] { return !menu->IsAutoScrolling(); }, 5000));
  EXPECT_EQ(menu->GetFirstShown(), 5);
  EXPECT_EQ(menu->GetSelectedIndex(), 9);
  // Above the menu it scrolls back up until it passes the first item.
  menu->OnMouseMove({10, -20}, 0);  // row -2: step 1
  // A new timer first fires at the root's next tick plus its interval.
  const win::DWORD restart = ScrollTo(4);
  EXPECT_GE(restart, 100u);
  EXPECT_LE(restart, 150u);
  // Going up, the first shown item is selected instead of the last.
  EXPECT_EQ(menu->GetSelectedIndex(), 4);
  ScrollTo(0);
  ASSERT_TRUE(win::PumpUntil([&] { return !menu->IsAutoScrolling(); }, 5000));
  EXPECT_EQ(menu->GetSelectedIndex(), 0);
}

TEST_F(OpenMenu, ReleasingClosesTheMenuAndTellsWhetherAnotherItemWasChosen) {
  struct Case {
    const char* name;
    bool right;
    std::int32_t moveToY;  // -1: no move
    SPoint release;
    std::int32_t type;
  };
  // Left releases come in the menu's coordinates, right releases in the root's: (30, 40) less the
  // menu's origin (20, 10) is (10, 30), row 2, while (10, 30) lies left of the menu. Only a
  // release over an item other than the one selected at opening gives kEventActivated.
  const std::vector<Case> cases = {
      {"over the item selected at opening", false, 5, {10, 5}, kEventLeftButtonUp},
      {"over another item", false, 30, {10, 30}, kEventActivated},
      {"outside", false, 30, {100, 30}, kEventLeftButtonUp},
      {"right, over another item (root coordinates)", true, 30, {30, 40}, kEventActivated},
      {"right, outside", true, 30, {10, 30}, kEventRightButtonUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.entries.clear();
    // This must come before Popup, because the release is compared with the item selected at
    // opening.
    menu->SelectIndex(0);
    menu->Popup({20, 10}, 5, window.root, &log, 18);
    menu->OnMouseMove({10, 5}, 0);
    if (c.moveToY >= 0) menu->OnMouseMove({10, c.moveToY}, 0);
    if (c.right) {
      menu->OnRightButtonUp(c.release, kModShift);
    } else {
      menu->OnLeftButtonUp(c.release, kModShift);
    }
    EXPECT_EQ(GetCaptureCtrl(), nullptr);
    EXPECT_EQ(menu->GetDepth(), 0);
    EXPECT_FALSE(menu->IsAutoScrolling());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].type, c.type);
    EXPECT_EQ(log.entries[0].source, menu);
    EXPECT_EQ(log.entries[0].value, static_cast<std::int32_t>(kModShift));
    EXPECT_EQ(log.entries[0].x, c.release.x);
    EXPECT_EQ(log.entries[0].y, c.release.y);
  }
}

TEST_F(OpenMenu, AReleaseStopsAPendingScrollTimer) {
  menu->OnMouseMove({10, 20}, 0);
  menu->OnMouseMove({10, 86}, 0);
  menu->OnLeftButtonUp({10, 86}, 0);
  // 500 ms is five scroll intervals, enough for a timer left running to show itself.
  win::PumpMessages(500);
  EXPECT_EQ(menu->GetFirstShown(), 0) << "a closed menu does not scroll";
}

TEST_F(OpenMenu, TheOpenMenuShowsItsRowsHighlightAndScrollMarks) {
  const std::uint32_t highlight = RootWindow::Rgb(VColour(192, 192, 240, 255));
  const std::uint32_t red = 0xFF0000, white = 0xFFFFFF, black = 0;
  menu->OnMouseMove({10, 5}, 0);
  menu->OnMouseMove({10, 28}, 0);  // row 2
  win::headless::Picture p = window.Picture();
  // The menu (20, 10) 80 x 65: frame, fill, the third row highlighted, a down mark only.
  EXPECT_EQ(p.At(20, 10), black);
  EXPECT_EQ(p.At(99, 74), black);
  EXPECT_EQ(p.At(60, 20), white);
  EXPECT_EQ(p.At(60, 10 + 2 + 2 * 12 + 6), highlight);
  EXPECT_EQ(p.At(80, 10 + 2 + 2 * 12 + 6), highlight);
  EXPECT_EQ(p.At(20 + 80 - 6, 10 + 65 - 5), red) << "more items below";
  EXPECT_NE(p.At(20 + 80 - 6, 10 + 5), red) << "none above";
  // Counts black pixels in the first row only, y 12 to 23, starting right of the border so that
  // the black frame is not taken for text.
  int text = 0;
  for (int y = 12; y < 24; ++y)
    for (int x = 22; x < 60; ++x)
      if (p.At(x, y) == black) ++text;
  EXPECT_GT(text, 10);
  // Selecting 9 makes item 5 the first shown, the furthest the menu scrolls, so the marks change
  // sides.
  menu->SelectIndex(9);
  menu->Invalidate();
  p = window.Picture();
  EXPECT_EQ(p.At(20 + 80 - 6, 10 + 5), red) << "items above";
  EXPECT_NE(p.At(20 + 80 - 6, 10 + 65 - 5), red) << "none below";
}

TEST_F(PopUpMenuTest, TheSelectionDrawsAsTheOwnersFaceOrAsAMenuRow) {
  struct Case {
    const char* name;
    bool owner;
    bool ownerStyled;
    std::uint32_t fill, frame;
    std::int32_t inkLeft;  // the text's left edge is at least here
  };
  // With an owner the face starts at x 0 and takes yellow and blue from the owner's style, or
  // white and black if it has none. Without an owner it starts at x 4, with the text further
  // right.
  const std::vector<Case> cases = {
      {"owner with a style", true, true, 0xFFFF00, 0x0000FF, 2},
      {"owner without a style", true, false, 0xFFFFFF, 0x000000, 2},
      {"no owner", false, false, 0xFFFFFF, 0x000000, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctrltest::Surface surface(100, 20, kGreenPaper);
    CtrlPopUpMenu* menu = MenuOf(3);
    menu->SelectIndex(1);
    auto* style = new CtrlTextBoxStyle(kBlack, kBlack, kYellow, kBlue);
    CtrlTextBox owner(style);
    if (!c.ownerStyled) owner.SetStyle(nullptr);
    owner.SetFrame(0, 0, 90, 18);
    EXPECT_TRUE(menu->DrawSelection(surface.context, c.owner ? &owner : nullptr));
    auto at = [&](int x, int y) { return RootWindow::Rgb(VColour(win::GetPixel(surface.dc, x, y))); };
    const int left = c.owner ? 0 : 4;
    EXPECT_EQ(at(left, 0), c.frame);
    EXPECT_EQ(at(left + 1, 10), c.fill);
    // 100 is one past the last column and means no text was found, which fails the check against
    // 30. The scan starts right of the frame, which is itself black in two of the cases.
    int first = 100;
    for (int y = 1; y < 11; ++y)
      for (int x = left + 1; x < 100; ++x)
        if (at(x, y) == 0) first = std::min(first, x);
    EXPECT_GE(first, c.inkLeft);
    EXPECT_LT(first, 30) << "the text is there";
    menu->Release();
    style->Release();
  }
}

TEST_F(PopUpMenuTest, StyleDefaultsAreTakenColourByColourAndAFormKeepsThem) {
  // The border is passed as null, and text and highlight are left out. Each falls back to its own
  // default, so yellow replaces only the fill.
  auto* style = new CtrlPopUpMenuStyle(nullptr, &kYellow);
  EXPECT_EQ(style->GetBorderColour().ToCOLORREF(), kBlack.ToCOLORREF());
  EXPECT_EQ(style->GetFillColour().ToCOLORREF(), kYellow.ToCOLORREF());
  EXPECT_EQ(style->GetTextColour().ToCOLORREF(), kBlack.ToCOLORREF());
  EXPECT_EQ(style->GetHighlightColour().ToCOLORREF(), VColour(255, 0, 0, 255).ToCOLORREF());
  EXPECT_EQ(style->GetFont(), GetDefaultFont());
  const std::string text =
      "<form><object class='CtrlPopUpMenuStyle' name='m'>"
      "<object class='VColour' name='colHighlight' red='0' green='0' blue='255' alpha='255'/>"
      "</object></form>";
  VFoundation::VXMLFile in;
  ASSERT_TRUE(in.OpenFromText("form", text.c_str(), static_cast<std::uint32_t>(text.size()), "form"));
  // Reads into the existing style. The form names only the highlight, so the yellow fill from the
  // constructor must survive.
  ASSERT_TRUE(in.ReadObject("m", style));
  EXPECT_EQ(style->GetHighlightColour().ToCOLORREF(), kBlue.ToCOLORREF());
  EXPECT_EQ(style->GetFillColour().ToCOLORREF(), kYellow.ToCOLORREF());
  style->Release();
}

}  // namespace
