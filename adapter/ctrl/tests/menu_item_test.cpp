/*
 * Checks menu items, their style, the scroll panel and the loading of the menu classes from forms.
 * An item is driven by calling its mouse handlers directly: a press arms it, a release on an armed
 * item reports activation to the listener, and leaving ends the press. Drawing is read back pixel
 * by pixel from an off-screen surface. The storage tests write an object to a file in the
 * temporary directory, close it and read it into a second object, so saving has to be complete
 * before reading starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlComboBox.h"
#include "CtrlLibrary.h"
#include "CtrlMenuItem.h"
#include "CtrlMenuItemStyle.h"
#include "CtrlPopUpMenu.h"
#include "CtrlPopUpMenuStyle.h"
#include "CtrlScrollPanel.h"
#include "FoundationLibrary.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/root_window.h"
#include "support/surface.h"

using namespace VCtrl;
using ctrltest::EventLog;
using ctrltest::kBlack, ctrltest::kRed, ctrltest::kBlue, ctrltest::kYellow, ctrltest::kGreenPaper;

namespace {

// The style registry is global, so it is emptied after each test; otherwise a name such as
// "itemStyle" could lead a later test to a style left over from an earlier one.
class MenuItemTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override { CtrlStyle::ClearRegistry(); }
};

TEST_F(MenuItemTest, TheTextDecidesWhetherAnItemIsASeparator) {
  struct Case {
    const char* text;
    bool separator;
  };
  // A separator is the exact text "-". A longer text that begins with a dash is an ordinary item,
  // and so is the empty text.
  for (const Case& c : {Case{"-", true}, Case{"--", false}, Case{"", false}, Case{"Open", false}, Case{"-x", false}}) {
    SCOPED_TRACE(c.text);
    CtrlMenuItem item(c.text);
    EXPECT_EQ(item.IsSeparator(), c.separator);
    EXPECT_STREQ(item.GetText().CString(), c.text);
    item.SetText("plain");
    EXPECT_FALSE(item.IsSeparator());
    item.MakeSeparator();
    EXPECT_TRUE(item.IsSeparator());
  }
  CtrlMenuItem item("x");
  // The identifier starts with one reference, the test's own. The item adds another on setting and
  // gives it back when set to null, hence 2 and then 1.
  auto* identifier = new VString();
  item.SetIdentifier(identifier);
  EXPECT_EQ(identifier->RetainCount(), 2);
  item.SetIdentifier(nullptr);
  EXPECT_EQ(identifier->RetainCount(), 1);
  identifier->Release();
}

TEST_F(MenuItemTest, PressAndReleaseReportActivationUnlessTheItemRefuses) {
  struct Case {
    const char* name;
    const char* text;
    bool separatorSelection;
    bool parented;
    bool pressFirst;
    bool takesPress;
    bool takesRelease;
  };
  const std::vector<Case> cases = {
      {"an item", "Open", false, true, true, true, true},
      {"a separator", "-", false, true, true, false, false},
      {"a separator that may be chosen", "-", true, true, true, true, true},
      {"an item without parent", "Open", false, false, true, false, false},
      {"a release without press", "Open", false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* style = new CtrlMenuItemStyle();
    style->SetSeparatorSelection(c.separatorSelection);
    Ctrl parent;
    EventLog log;
    auto* item = new CtrlMenuItem(c.text, nullptr, style);
    // The item stands at y 13, yet the event is expected to carry the 6, 7 handed to the release:
    // the point stays in the item's own coordinates.
    item->Create(4, {{0, 13}, {80, 13}}, c.parented ? &parent : nullptr, &log);
    if (c.pressFirst) {
      EXPECT_EQ(item->OnLeftButtonDown({5, 5}, 0), c.takesPress);
    }
    // The modifier flags of the release travel as the event's value. Without an armed press, or
    // without a parent, the release is refused and nothing is reported.
    EXPECT_EQ(item->OnLeftButtonUp({6, 7}, kModShift), c.takesRelease);
    if (c.takesRelease) {
      ASSERT_EQ(log.entries.size(), 1u);
      EXPECT_EQ(log.entries[0].type, kEventActivated);
      EXPECT_EQ(log.entries[0].source, item);
      EXPECT_EQ(log.entries[0].value, static_cast<std::int32_t>(kModShift));
      EXPECT_EQ(log.entries[0].x, 6);
      EXPECT_EQ(log.entries[0].y, 7);
    } else {
      EXPECT_TRUE(log.entries.empty());
    }
    EXPECT_FALSE(item->IsPressed());
    parent.RemoveAllChildren();
    item->Release();
    style->Release();
  }
}

TEST_F(MenuItemTest, AnItemDrawsItsSelectionTextAndSeparatorInItsColours) {
  struct Case {
    const char* name;
    const char* text;
    bool styled;
    bool selected;
    std::uint32_t fill;  // at (40, 6), away from the text
    std::uint32_t corner;
  };
  // Rgb puts red in the high byte, so in the table 0x0000FF is the blue selection colour and
  // 0xFF0000 the red accessories colour. A Windows COLORREF has these bytes the other way round.
  const std::uint32_t paper = ctrltest::RootWindow::Rgb(kGreenPaper);
  const std::vector<Case> cases = {
      {"plain", "Open", false, false, paper, paper},
      {"selected, no style", "Open", false, true, 0xFFFF00, 0x000000},
      {"selected, styled", "Open", true, true, 0x0000FF, 0xFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctrltest::Surface surface(80, 13, kGreenPaper);
    auto* style = new CtrlMenuItemStyle();
    style->SetSelectionColour(kBlue);
    style->SetAccessoriesColour(kRed);
    // The style is passed just in the styled case. Without it a selected item is filled yellow
    // with a black corner; with it the fill is the selection colour and the corner the accessories
    // colour.
    CtrlMenuItem item(c.text, nullptr, c.styled ? style : nullptr);
    item.SetFrame(0, 0, 80, 13);
    item.SetSelected(c.selected);
    item.DrawContent(surface.context);
    auto at = [&](int x, int y) { return ctrltest::RootWindow::Rgb(VColour(win::GetPixel(surface.dc, x, y))); };
    EXPECT_EQ(at(70, 6), c.fill);
    EXPECT_EQ(at(0, 0), c.corner);
    int ink = 0;
    for (int y = 0; y < 13; ++y)
      for (int x = 2; x < 40; ++x)
        if (at(x, y) == 0) ++ink;
    EXPECT_GT(ink, 10) << "black text";
    style->Release();
  }
  // A separator is one line across the middle in the accessories colour.
  ctrltest::Surface surface(80, 13, kGreenPaper);
  CtrlMenuItem separator("-");
  separator.SetFrame(0, 0, 80, 13);
  separator.DrawContent(surface.context);
  bool allBlack = false;
  // The line sits at y 13 / 2 = 6. A top of 6 and a bottom of 7 describe that single row, so
  // bottom lies one past the last inked row.
  const ctrltest::Ink ink = surface.Inked(kBlack, &allBlack);
  EXPECT_TRUE(allBlack);
  EXPECT_EQ(ink.left, 2);
  EXPECT_EQ(ink.right, 76);
  EXPECT_EQ(ink.top, 6);
  EXPECT_EQ(ink.bottom, 7);
}

TEST_F(MenuItemTest, EnteringSelectsAndLeavingDeselectsAndDropsAPress) {
  Ctrl parent;
  auto* item = new CtrlMenuItem("Open");
  item->Create(0, {{0, 0}, {80, 13}}, &parent, nullptr);
  item->OnMouseEnter();
  EXPECT_TRUE(item->IsSelected());
  item->OnLeftButtonDown({1, 1}, 0);
  EXPECT_TRUE(item->IsPressed());
  item->OnMouseLeave();
  EXPECT_FALSE(item->IsSelected());
  EXPECT_FALSE(item->IsPressed());
  EXPECT_FALSE(item->OnLeftButtonUp({1, 1}, 0)) << "the press ended when the pointer left";
  parent.RemoveAllChildren();
  item->Release();
}

TEST_F(MenuItemTest, TheStyleKeepsItsOptionsAndColoursThroughAForm) {
  auto* style = new CtrlMenuItemStyle();
  // Both options start switched off. Just one is switched on before writing, so reading back also
  // shows that the two are stored apart.
  EXPECT_FALSE(style->GetSeparatorSelection());
  EXPECT_FALSE(style->GetSubMenuSelection());
  EXPECT_EQ(style->GetSelectionColour().ToCOLORREF(), kRed.ToCOLORREF());
  VColour named(1, 2, 3, 255, "named");
  style->SetTextColour(named);
  EXPECT_EQ(style->GetTextColour().GetBlue(), 3);
  EXPECT_STRNE(style->GetTextColour().GetName() ? style->GetTextColour().GetName() : "", "named")
      << "only the components are copied";
  style->SetSeparatorSelection(true);
  style->SetName("s");  // a style's element carries its name
  style->SetAccessoriesColour(kBlue);
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/item_style.xml";
  VFoundation::VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(path.c_str(), "form"));
  ASSERT_TRUE(out.WriteObject("s", style));
  ASSERT_TRUE(out.SaveAndClose());
  auto* back = new CtrlMenuItemStyle();
  VFoundation::VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "form"));
  ASSERT_TRUE(in.ReadObject("s", back));
  EXPECT_TRUE(back->GetSeparatorSelection());
  EXPECT_FALSE(back->GetSubMenuSelection());
  EXPECT_EQ(back->GetTextColour().GetBlue(), 3);
  EXPECT_EQ(back->GetAccessoriesColour().ToCOLORREF(), kBlue.ToCOLORREF());
  back->Release();
  style->Release();
}

TEST_F(MenuItemTest, TheScrollPanelMovesItsChildrenAndBack) {
  CtrlScrollPanel panel;
  panel.SetFrame(0, 0, 90, 50);
  auto* first = new Ctrl();
  auto* second = new Ctrl();
  first->Create(0, {{0, 0}, {90, 13}}, &panel, nullptr);
  second->Create(1, {{0, 13}, {90, 13}}, &panel, nullptr);
  struct Step {
    std::int32_t x, y;  // scrolled to; reset when both are -1
    std::int32_t secondX, secondY;
  };
  // Each step gives an absolute position, not a further move: after 30, scrolling to 10 puts the
  // second child at 13 - 10 = 3, not at 13 - 40 = -27. The children shift against the scroll, and
  // a reset returns them to their starting places.
  for (const Step& s :
       {Step{0, 30, 0, -17}, Step{5, 10, -5, 3}, Step{0, 0, 0, 13}, Step{4, 20, -4, -7}, Step{-1, -1, 0, 13}}) {
    SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
    if (s.x == -1) {
      panel.ResetScroll();
      EXPECT_EQ(panel.GetScrollPosition().y, 0);
    } else {
      panel.ScrollTo(s.x, s.y);
      // The panel keeps its position negated: scrolling to y 30 reads back as -30, the same amount
      // by which the children have moved.
      EXPECT_EQ(panel.GetScrollPosition().x, -s.x);
      EXPECT_EQ(panel.GetAppliedOffset().y, -s.y);
    }
    EXPECT_EQ(second->GetPosition().x, s.secondX);
    EXPECT_EQ(second->GetPosition().y, s.secondY);
    EXPECT_EQ(first->GetPosition().y, s.secondY - 13);
  }
  panel.RemoveAllChildren();
  first->Release();
  second->Release();
}

TEST_F(MenuItemTest, AnItemKeepsItsTextAndIdentifierThroughAForm) {
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/item.xml";
  {
    // The writing side lives in its own block, so its panel is gone before the file is read and
    // nothing found later can be a left-over of it.
    Ctrl panel;
    auto* item = new CtrlMenuItem("Wrap");
    item->SetName("item");
    auto* identifier = new VString();
    identifier->SetString("record 7");
    item->SetIdentifier(identifier);
    identifier->Release();
    item->Create(0, {{0, 0}, {80, 13}}, &panel, nullptr);
    // The panel keeps the item from Create on, and the item keeps the identifier, so the test's
    // own references can go before writing.
    item->Release();
    VFoundation::VXMLFile out;
    ASSERT_TRUE(out.OpenForWriting(path.c_str(), "form"));
    ASSERT_TRUE(out.WriteObject("panel", &panel));
    ASSERT_TRUE(out.SaveAndClose());
  }
  Ctrl panel;
  VFoundation::VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "form"));
  ASSERT_TRUE(in.ReadObject("panel", &panel));
  auto* item = dynamic_cast<CtrlMenuItem*>(panel.FindChildByName("item", false));
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->GetText().CString(), "Wrap");
  auto* identifier = dynamic_cast<VString*>(item->GetIdentifier());
  ASSERT_NE(identifier, nullptr);
  EXPECT_STREQ(identifier->CString(), "record 7");
  EXPECT_EQ(panel.GetChildren()->Count(), 1) << "the identifier is no child control";
}

TEST_F(MenuItemTest, FormsMakeEveryMenuClassByName) {
  // The style stands before the item that names it. Its option is set by the attribute spelled
  // exactly seperator_selection with the value yes, which the GetSeparatorSelection check below
  // depends on.
  const std::string text =
      "<form><object class='Ctrl' name='p'>"
      "<object class='CtrlMenuItemStyle' name='itemStyle' seperator_selection='yes'/>"
      "<object class='CtrlMenuItem' name='item' style='itemStyle' text='Open' rect='[x:0 y:0 w:80 h:13]'/>"
      "<object class='CtrlScrollPanel' name='panel' rect='[x:0 y:20 w:80 h:40]'/>"
      "<object class='CtrlPopUpMenu' name='menu' rect='[x:0 y:70 w:80 h:40]'/>"
      "<object class='CtrlComboBox' name='combo' rect='[x:0 y:120 w:80 h:18]'/>"
      "</object></form>";
  VFoundation::VXMLFile in;
  ASSERT_TRUE(in.OpenFromText("form", text.c_str(), static_cast<std::uint32_t>(text.size()), "form"));
  Ctrl panel;
  ASSERT_TRUE(in.ReadObject("p", &panel));
  auto* item = dynamic_cast<CtrlMenuItem*>(panel.FindChildByName("item", false));
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->GetText().CString(), "Open");
  auto* itemStyle = dynamic_cast<CtrlMenuItemStyle*>(item->GetStyle());
  ASSERT_NE(itemStyle, nullptr);
  EXPECT_TRUE(itemStyle->GetSeparatorSelection());
  EXPECT_NE(dynamic_cast<CtrlScrollPanel*>(panel.FindChildByName("panel", false)), nullptr);
  EXPECT_NE(dynamic_cast<CtrlPopUpMenu*>(panel.FindChildByName("menu", false)), nullptr);
  auto* combo = dynamic_cast<CtrlComboBox*>(panel.FindChildByName("combo", false));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetFrame().size.height, 18);
  // The list also covers classes that the form above does not make, such as CtrlTextBox and
  // CtrlPopUpMenuStyle. A form names its classes as text, so each has to be found by name.
  for (const char* name : {"CtrlTextBox", "CtrlTextBoxStyle", "CtrlMenuItem", "CtrlMenuItemStyle", "CtrlScrollPanel",
                           "CtrlPopUpMenu", "CtrlPopUpMenuStyle", "CtrlComboBox"})
    EXPECT_NE(VClass::FindClass(name), nullptr) << name;
}

}  // namespace
