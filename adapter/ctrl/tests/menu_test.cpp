/*
 * Checks a menu of rows: its layout with and without a scroll bar, scrolling, choosing, removing,
 * sub-menus and storage in forms. Much of the input goes through a root window, so tests compute
 * window points from the menu's corner, rows 13 pixels high and a bar 10 wide. Rows report to
 * their menu, which updates its selection and reports to the listener as itself. An open sub-menu
 * reports to the menu that opened it, so a choice climbs outward; it is a child of the root while
 * open and has no parent once closed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CtrlLibrary.h"
#include "CtrlMenu.h"
#include "CtrlMenuItem.h"
#include "CtrlMenuItemStyle.h"
#include "CtrlScrollPanel.h"
#include "CtrlSlider.h"
#include "FoundationLibrary.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/forms.h"
#include "support/menus.h"
#include "support/rects.h"
#include "support/root_window.h"
#include "support/surface.h"

using namespace VCtrl;
using ctrltest::EventLog;
using ctrltest::kBlue, ctrltest::kGreenPaper;
using ctrltest::RectText;
using ctrltest::RootWindow;

namespace {

// The capture, the focus and the style registry are global. Clearing all three after each test
// keeps one test's controls from receiving the next one's input.
class MenuTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
  }
  void TearDown() override {
    SetCaptureCtrl(nullptr);
    SetFocusCtrl(nullptr);
    CtrlStyle::ClearRegistry();
  }
};

// Adds items "Item <n>", numbered on from the menu's count.
void AddItems(CtrlMenu* menu, int count, CtrlStyle* style = nullptr) {
  // The texts are all built before the first row is added, so ItemCount() stays the same through
  // the loop: with 3 rows present, adding 2 gives Item 3 and Item 4.
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back("Item " + std::to_string(menu->ItemCount() + i));
  ctrltest::AddMenuItems(menu, texts, style);
}

// A menu in a root window at (20, 10), 90 x 100, reporting to `log`.
struct MenuWindow {
  explicit MenuWindow(int items, CtrlStyle* itemStyle = nullptr) {
    menu = new CtrlMenu();
    menu->Create(7, {{20, 10}, {90, 100}}, window.root, &log);
    AddItems(menu, items, itemStyle);
    window.Repaint();
  }
  ~MenuWindow() { menu->Release(); }
  // The destructor releases the menu, so a copy would release the same one a second time.
  MenuWindow(const MenuWindow&) = delete;
  MenuWindow& operator=(const MenuWindow&) = delete;

  // The middle of row `row` of a menu standing at (x, y).
  void ClickRow(int row, int x = 20, int y = 10) const { window.Click(x + 30, y + row * 13 + 6); }

  RootWindow window{300, 220};
  EventLog log;
  CtrlMenu* menu;
};

TEST_F(MenuTest, TheScrollBarComesWhenTheRowsOutgrowTheMenu) {
  MenuWindow m(0);
  CtrlSlider* bar = m.menu->GetScrollBar();
  EXPECT_EQ(bar->GetId(), CtrlMenu::kScrollBarId);
  EXPECT_EQ(RectText(bar->GetFrame()), "80,0,10,100");
  EXPECT_STREQ(bar->GetName()->CString(), "scrollBar");
  EXPECT_STREQ(m.menu->GetScrollPanel()->GetName()->CString(), "scrollPanel");
  AddItems(m.menu, 7);  // 91 pixels
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_FALSE(bar->IsEnabled());
  // Without the bar the rows span the whole menu, the arrow strip included.
  EXPECT_EQ(RectText(m.menu->GetScrollPanel()->GetFrame()), "0,0,90,91");
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.menu->ItemAt(i)->GetId(), i);
    EXPECT_EQ(RectText(m.menu->ItemAt(i)->GetFrame()), "0," + std::to_string(i * 13) + ",90,13");
    EXPECT_EQ(m.menu->ItemAt(i)->GetListener(), static_cast<ICtrlListener*>(m.menu));
  }
  AddItems(m.menu, 1);  // 104 pixels
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_TRUE(bar->IsEnabled());
  EXPECT_FLOAT_EQ(bar->GetThumbProportion(), 100.0f / 104.0f);
  // The bar takes 10 of the 90 pixels of width, so the panel and the rows already present narrow
  // to 80. The panel keeps the full height of 104, more than the menu's 100, and scrolling shifts
  // it behind the menu's area.
  EXPECT_EQ(RectText(m.menu->GetScrollPanel()->GetFrame()), "0,0,80,104");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m.menu->ItemAt(i)->GetSize().width, 80) << i;
  AddItems(m.menu, 1);
  EXPECT_EQ(m.menu->ItemAt(8)->GetSize().width, 80) << "a row added beside the bar is as narrow as the others";
  EXPECT_FLOAT_EQ(bar->GetThumbProportion(), 100.0f / 117.0f);
  EXPECT_EQ(m.menu->ItemAt(9), nullptr);
  EXPECT_EQ(m.menu->ItemAt(-1), nullptr);

  m.menu->RemoveAllItems();
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_EQ(RectText(m.menu->GetScrollPanel()->GetFrame()), "0,0,90,0");
  EXPECT_EQ(m.menu->ItemCount(), 0);
}

TEST_F(MenuTest, TheScrollBarScrollsTheRows) {
  MenuWindow m(10);  // 130 pixels in a menu 100 high
  CtrlSlider* bar = m.menu->GetScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  struct Case {
    float value;
    int firstY;  // where row 0 stands in the panel
  };
  // The rows can move by 130 - 100 = 30 pixels. The shift is the bar's value times 30 with the
  // fraction cut off: 0.99 gives 29.7 and so -29.
  for (const Case& c : {Case{1.0f, -30}, Case{0.5f, -15}, Case{0.0f, 0}, Case{0.99f, -29}}) {
    SCOPED_TRACE(c.value);
    bar->SetFloatValue(c.value);
    // The test hands the menu the bar's activation event itself; the rows are expected to have
    // moved by the time OnEvent returns.
    m.menu->OnEvent(GetSharedEvent(bar, kEventActivated, 0));
    EXPECT_EQ(m.menu->ItemAt(0)->GetPosition().y, c.firstY);
    EXPECT_EQ(m.menu->ItemAt(9)->GetPosition().y, c.firstY + 9 * 13);
  }
  EXPECT_TRUE(m.log.entries.empty()) << "scrolling is not a choice";

  // The wheel over the bar scrolls through the same report: one notch towards the user.
  bar->SetFloatValue(0.0f);
  m.menu->OnEvent(GetSharedEvent(bar, kEventActivated, 0));
  m.ClickRow(0);  // the wheel goes to the window with the focus
  m.log.entries.clear();
  m.window.MoveAndSettle(20 + 85, 10 + 50);
  m.window.Wheel(-120);
  EXPECT_FLOAT_EQ(bar->GetFloatValue(), 0.05f);
  EXPECT_EQ(m.menu->ItemAt(0)->GetPosition().y, -1);  // trunc(0.05 x 30)

  // A new frame keeps the bar and the rows in step: both from the top.
  bar->SetFloatValue(1.0f);
  m.menu->OnEvent(GetSharedEvent(bar, kEventActivated, 0));
  ASSERT_EQ(m.menu->ItemAt(0)->GetPosition().y, -30);
  m.menu->SetMenuFrame({{20, 10}, {90, 60}});
  EXPECT_FLOAT_EQ(bar->GetFloatValue(), 0.0f);
  EXPECT_EQ(m.menu->ItemAt(0)->GetPosition().y, 0);
  EXPECT_EQ(RectText(bar->GetFrame()), "80,0,10,60");
  EXPECT_FLOAT_EQ(bar->GetThumbProportion(), 60.0f / 130.0f);
  // At height 200 all 130 pixels of rows fit, so the bar goes and the rows get their full width of
  // 90 back.
  m.menu->SetMenuFrame({{20, 10}, {90, 200}});
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_EQ(m.menu->ItemAt(0)->GetSize().width, 90);
}

TEST_F(MenuTest, AChosenRowIsReportedByTheMenuWithItsRowIndex) {
  struct Case {
    const char* name;
    const char* text;
    bool separatorSelection;
    bool chosen;
  };
  const std::vector<Case> cases = {
      {"an item", "Open", false, true},
      {"a separator", "-", false, false},
      {"a separator that may be chosen", "-", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* style = new CtrlMenuItemStyle();
    style->SetSeparatorSelection(c.separatorSelection);
    MenuWindow m(2, style);
    auto* item = new CtrlMenuItem(c.text, nullptr, style);
    m.menu->AddItem(item);
    item->Release();
    m.window.Pause();
    // The new row is the third and has index 2. ClickRow hits it 30 from the left and 6 below its
    // top, and the event repeats that point in the row's coordinates, although its source is the
    // menu.
    m.ClickRow(2);
    if (c.chosen) {
      ASSERT_EQ(m.log.entries.size(), 1u);
      EXPECT_EQ(m.log.entries[0].type, kEventActivated);
      EXPECT_EQ(m.log.entries[0].source, m.menu);
      EXPECT_EQ(m.log.entries[0].x, 30);
      EXPECT_EQ(m.log.entries[0].y, 6);
      EXPECT_EQ(m.menu->GetSelectedId(), 2);
      EXPECT_EQ(m.menu->GetSelectedItem(), item);
    } else {
      EXPECT_TRUE(m.log.entries.empty());
      EXPECT_EQ(m.menu->GetSelectedId(), -1);
      EXPECT_EQ(m.menu->GetSelectedItem(), nullptr);
    }
    style->Release();
  }
}

TEST_F(MenuTest, RemovingARowRenumbersAndMovesUpTheRowsBelow) {
  MenuWindow m(5);
  // The pointers are taken before the removal, so the test can follow the same two rows to their
  // new places: the fourth goes from y 39 to 26, the fifth from 52 to 39.
  CtrlMenuItem* fourth = m.menu->ItemAt(3);
  CtrlMenuItem* fifth = m.menu->ItemAt(4);
  m.menu->RemoveItemAt(2);
  ASSERT_EQ(m.menu->ItemCount(), 4);
  const std::vector<std::string> texts = {"Item 0", "Item 1", "Item 3", "Item 4"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.menu->ItemAt(i)->GetId(), i);
    EXPECT_EQ(m.menu->ItemAt(i)->GetText().CString(), texts[i]);
  }
  EXPECT_EQ(fourth->GetPosition().y, 2 * 13);
  EXPECT_EQ(fifth->GetPosition().y, 3 * 13);
  m.menu->RemoveItemAt(9);  // no such row
  EXPECT_EQ(m.menu->ItemCount(), 4);
  m.ClickRow(3);
  EXPECT_EQ(m.menu->GetSelectedId(), 3);
  EXPECT_EQ(m.menu->GetSelectedItem(), fifth);
  // The chosen row stays readable after it leaves the menu.
  m.menu->RemoveItemAt(3);
  // The menu has to keep the chosen row alive apart from its list of rows, or this pointer could
  // be left dangling by the removal.
  ASSERT_EQ(m.menu->GetSelectedItem(), fifth);
  EXPECT_STREQ(m.menu->GetSelectedItem()->GetText().CString(), "Item 4");
}

TEST_F(MenuTest, TheMenuDrawsItsRowsAndAFrame) {
  MenuWindow m(3);
  m.window.Repaint();
  EXPECT_EQ(m.window.Pixel(20, 10), win::RGB(0, 0, 0));
  EXPECT_EQ(m.window.Pixel(109, 109), win::RGB(0, 0, 0));
  EXPECT_EQ(m.window.Pixel(60, 109), win::RGB(0, 0, 0));
  EXPECT_EQ(m.window.Pixel(110, 60), win::RGB(255, 255, 255)) << "nothing right of the frame";
  // The pointer resting on a row highlights it, in yellow without a style.
  m.window.MoveAndSettle(20 + 60, 10 + 13 + 6);
  EXPECT_TRUE(m.menu->ItemAt(1)->IsSelected());
  // x 85 within the row lies in the strip from 80 to 89 where a bar would stand. Three rows need
  // no bar, so the highlight has to reach into it.
  EXPECT_EQ(m.window.Pixel(20 + 85, 10 + 13 + 6), win::RGB(255, 255, 0)) << "the highlight spans the whole row";
  m.window.MoveAndSettle(200, 200);
  EXPECT_FALSE(m.menu->ItemAt(1)->IsSelected());
}

// A menu of four rows whose row 1 carries a sub-menu of three.
struct SubMenuWindow : MenuWindow {
  explicit SubMenuWindow(CtrlMenuItemStyle* style = nullptr) : MenuWindow(4, style) {
    // The holder takes its own reference to sub and the struct keeps another, so sub stays valid
    // in tests that detach it from the holder.
    sub = new CtrlMenu();
    AddItems(sub, 3, style);
    m_holder = menu->ItemAt(1);
    m_holder->SetSubMenu(sub);
  }
  ~SubMenuWindow() { sub->Release(); }
  CtrlMenu* sub;
  CtrlMenuItem* m_holder;
};

TEST_F(MenuTest, RestingOnAnItemWithASubMenuOpensItBesideTheMenu) {
  SubMenuWindow w;
  EXPECT_TRUE(w.m_holder->HasSubMenu());
  EXPECT_EQ(w.sub->GetDepth(), 15);
  w.window.MoveAndSettle(20 + 30, 10 + 13 + 6);
  ASSERT_TRUE(w.m_holder->IsSubMenuOpen());
  EXPECT_EQ(w.sub->GetParent(), w.window.root);
  // The sub-menu stands against the menu's right edge, 20 + 90 = 110, level with its holder, 10 +
  // 13 = 23, and is here as large as the menu.
  EXPECT_EQ(RectText(w.sub->GetFrame()), "110,23,90,100");
  EXPECT_EQ(w.sub->GetId(), -1);
  EXPECT_EQ(w.sub->GetListener(), static_cast<ICtrlListener*>(w.menu));
  EXPECT_TRUE(w.m_holder->IsSelected());
  // Into the sub-menu: the holder stays marked while its sub-menu is open.
  w.window.MoveAndSettle(110 + 30, 23 + 13 + 6);
  EXPECT_TRUE(w.sub->ItemAt(1)->IsSelected());
  // The pointer has left the holder, so it is no longer selected; the yellow pixel checked below
  // comes from its open sub-menu.
  EXPECT_FALSE(w.m_holder->IsSelected());
  EXPECT_TRUE(w.m_holder->IsSubMenuOpen());
  EXPECT_EQ(w.window.Pixel(20 + 50, 10 + 13 + 6), win::RGB(255, 255, 0));
  // Back onto another row of the menu: the sub-menu closes.
  w.window.MoveAndSettle(20 + 30, 10 + 3 * 13 + 6);
  EXPECT_FALSE(w.m_holder->IsSubMenuOpen());
  EXPECT_EQ(w.sub->GetParent(), nullptr);
  EXPECT_FALSE(w.sub->ItemAt(1)->IsSelected());
  EXPECT_NE(w.window.Pixel(110 + 30, 23 + 13 + 6), win::RGB(255, 255, 0)) << "gone from the window";
}

TEST_F(MenuTest, ChoosingInASubMenuIsReportedAsTheHoldersChoice) {
  SubMenuWindow w;
  w.window.MoveAndSettle(20 + 30, 10 + 13 + 6);
  ASSERT_TRUE(w.m_holder->IsSubMenuOpen());
  w.window.Click(110 + 30, 23 + 2 * 13 + 4);
  ASSERT_EQ(w.log.entries.size(), 1u);
  EXPECT_EQ(w.log.entries[0].type, kEventActivated);
  EXPECT_EQ(w.log.entries[0].source, w.menu);
  EXPECT_EQ(w.log.entries[0].y, 4);
  // The id is the row's index within the sub-menu. The menu has a row 2 of its own, so the id
  // alone does not tell the two apart; GetSelectedItem does.
  EXPECT_EQ(w.menu->GetSelectedId(), 2);
  EXPECT_EQ(w.menu->GetSelectedItem(), w.sub->ItemAt(2));
  EXPECT_EQ(w.sub->GetSelectedId(), 2);
}

TEST_F(MenuTest, AnItemWithASubMenuIsChosenOnlyWhenItsStyleAllowsIt) {
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    auto* style = new CtrlMenuItemStyle();
    style->SetSubMenuSelection(allowed);
    SubMenuWindow w(style);
    EXPECT_EQ(w.m_holder->OnLeftButtonDown({3, 3}, 0), allowed);
    EXPECT_EQ(w.m_holder->OnLeftButtonUp({3, 3}, 0), allowed);
    EXPECT_EQ(w.menu->GetSelectedId(), allowed ? 1 : -1);
    style->Release();
  }
}

TEST_F(MenuTest, AnItemWithASubMenuDrawsAnArrowAtItsRightEnd) {
  for (bool withSubMenu : {false, true}) {
    SCOPED_TRACE(withSubMenu);
    ctrltest::Surface surface(90, 13, kGreenPaper);
    auto* style = new CtrlMenuItemStyle();
    style->SetAccessoriesColour(kBlue);
    CtrlMenuItem item("Open", nullptr, style);
    item.SetFrame(0, 0, 90, 13);
    auto* sub = new CtrlMenu();
    if (withSubMenu) item.SetSubMenu(sub);
    sub->Release();
    item.DrawContent(surface.context);
    // The triangle (80, 1), (90, 6), (80, 11): its base column and its middle.
    EXPECT_EQ(surface.Is(80, 6, kBlue), withSubMenu);
    EXPECT_EQ(surface.Is(84, 6, kBlue), withSubMenu);
    // At x 84 the upper edge of the triangle has come down to y 3, so (84, 1) lies above it. (79,
    // 6) lies just left of the base.
    EXPECT_TRUE(surface.Is(84, 1, kGreenPaper));
    EXPECT_TRUE(surface.Is(79, 6, kGreenPaper));
    style->Release();
  }
}

TEST_F(MenuTest, SubMenusCloseFromTheInnermostAndWithTheirItem) {
  SubMenuWindow w;
  auto* inner = new CtrlMenu();
  AddItems(inner, 2);
  w.sub->ItemAt(0)->SetSubMenu(inner);
  w.window.MoveAndSettle(20 + 30, 10 + 13 + 6);
  w.window.MoveAndSettle(110 + 30, 23 + 6);
  ASSERT_TRUE(w.sub->ItemAt(0)->IsSubMenuOpen());
  // Each level stands beside the one before: x is 110 + 90 = 200, and y is that of row 0 in a menu
  // that starts at y 23.
  EXPECT_EQ(RectText(inner->GetFrame()), "200,23,90,100");
  EXPECT_EQ(inner->GetParent(), w.window.root);
  w.m_holder->CloseSubMenu();
  EXPECT_FALSE(w.sub->ItemAt(0)->IsSubMenuOpen());
  EXPECT_EQ(inner->GetParent(), nullptr);
  EXPECT_EQ(w.sub->GetParent(), nullptr);

  // Replacing or dropping an open sub-menu takes it out of the window; without one the
  // item is an ordinary row again.
  w.window.Pause();
  w.window.MoveAndSettle(20 + 30, 10 + 13 + 6);
  ASSERT_EQ(w.sub->GetParent(), w.window.root);
  w.m_holder->SetSubMenu(nullptr);
  EXPECT_EQ(w.sub->GetParent(), nullptr);
  EXPECT_FALSE(w.m_holder->IsSubMenuOpen());
  EXPECT_FALSE(w.m_holder->HasSubMenu());
  w.ClickRow(1);
  EXPECT_EQ(w.menu->GetSelectedId(), 1);

  // The menu going while its sub-menu is open takes the sub-menu out of the window too.
  w.m_holder->SetSubMenu(inner);
  // The click left the pointer on row 1. Going to row 3 and back makes it enter the holder afresh,
  // which opens the newly set sub-menu.
  w.window.MoveAndSettle(20 + 30, 10 + 3 * 13 + 6);
  w.window.MoveAndSettle(20 + 30, 10 + 13 + 6);
  ASSERT_EQ(inner->GetParent(), w.window.root);
  w.window.root->RemoveChild(w.menu);
  w.menu->Release();
  // The struct's destructor releases menu, so a new one takes the place of the one just given up.
  // m_holder was a row of the old menu and is not used from here on.
  w.menu = new CtrlMenu();
  EXPECT_EQ(inner->GetParent(), nullptr);
  // The listener was the menu that has just been given up, so the sub-menu must forget it along
  // with its parent.
  EXPECT_EQ(inner->GetListener(), nullptr);
  w.window.Repaint();
  inner->Release();
}

TEST_F(MenuTest, ASubMenuHoldingItsOwnOpenerClosesOnce) {
  SubMenuWindow w;
  CtrlMenuItem* inner = w.sub->ItemAt(0);
  // The row sits inside the very sub-menu it opens, so closing leads from sub to the row and back
  // to sub. It has to stop there instead of running in a circle.
  inner->SetSubMenu(w.sub);
  w.m_holder->OpenSubMenu();
  inner->OpenSubMenu();
  ASSERT_TRUE(inner->IsSubMenuOpen());
  w.m_holder->CloseSubMenu();
  EXPECT_FALSE(w.m_holder->IsSubMenuOpen());
  EXPECT_FALSE(inner->IsSubMenuOpen());
  EXPECT_EQ(w.sub->GetParent(), nullptr);
  inner->SetSubMenu(nullptr);  // no reference cycle left behind
}

TEST_F(MenuTest, ResetLayoutFitsTheMenuToAllItsRows) {
  MenuWindow m(10);
  ASSERT_TRUE(m.menu->GetScrollBar()->IsVisible());
  // The frame grows to a height of 10 x 13 = 130 while its corner and width stay. With all rows in
  // view the bar goes and the rows widen.
  m.menu->ResetLayout();
  EXPECT_FALSE(m.menu->GetScrollBar()->IsVisible());
  EXPECT_EQ(RectText(m.menu->GetFrame()), "20,10,90,130");
  EXPECT_EQ(RectText(m.menu->GetScrollPanel()->GetFrame()), "0,0,90,130");
  EXPECT_EQ(m.menu->ItemAt(9)->GetSize().width, 90);
}

TEST_F(MenuTest, AMenuKeepsItsRowsAndSubMenusThroughAForm) {
  std::string text;
  {
    auto* menu = new CtrlMenu();
    menu->SetName("menu");
    menu->Create(3, {{0, 0}, {80, 40}}, nullptr, nullptr);
    AddItems(menu, 4);
    auto* sub = new CtrlMenu();
    AddItems(sub, 2);
    menu->ItemAt(1)->SetSubMenu(sub);
    sub->Release();
    // Four rows make 52 pixels in a height of 40, so the menu is scrolled down by 12 when it is
    // written. Saving that shift would store row 0 at y -12.
    menu->GetScrollBar()->SetFloatValue(1.0f);
    menu->OnEvent(GetSharedEvent(menu->GetScrollBar(), kEventActivated, 0));
    text = ctrltest::WriteForm("menu", menu);
    EXPECT_EQ(menu->ItemAt(0)->GetPosition().y, 0) << "written from the top";
    menu->Release();
  }
  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, text));
  RootWindow window;
  EventLog log;
  auto* menu = new CtrlMenu();
  ASSERT_TRUE(in.ReadObject("menu", menu));
  menu->Create(5, menu->GetFrame(), window.root, &log);
  ASSERT_EQ(menu->ItemCount(), 4);
  EXPECT_EQ(menu->GetChildren()->Count(), 2) << "one scroll panel and one bar";
  EXPECT_EQ(menu->GetScrollBar()->GetParent(), menu);
  EXPECT_EQ(menu->GetScrollBar()->GetId(), CtrlMenu::kScrollBarId);
  EXPECT_TRUE(menu->GetScrollBar()->IsVisible());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(menu->ItemAt(i)->GetId(), i);
    EXPECT_EQ(menu->ItemAt(i)->GetListener(), static_cast<ICtrlListener*>(menu));
    EXPECT_EQ(RectText(menu->ItemAt(i)->GetFrame()), "0," + std::to_string(i * 13) + ",70,13");
  }
  CtrlMenuItem* holder = menu->ItemAt(1);
  ASSERT_NE(holder->GetSubMenu(), nullptr);
  EXPECT_EQ(holder->GetChildren() ? holder->GetChildren()->Count() : 0, 0) << "the sub-menu is no child";
  EXPECT_EQ(holder->GetSubMenu()->ItemCount(), 2);
  window.Repaint();
  window.MoveAndSettle(30, 13 + 6);
  ASSERT_TRUE(holder->IsSubMenuOpen());
  // The sub-menu opens at (80, 13), right of the menu and level with row 1. The click lands 13 + 6
  // = 19 below its top, in its own row 1.
  window.Click(80 + 20, 13 + 13 + 6);
  EXPECT_EQ(menu->GetSelectedId(), 1);
  EXPECT_EQ(menu->GetSelectedItem(), holder->GetSubMenu()->ItemAt(1));
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].source, menu);
  menu->Release();
}

TEST_F(MenuTest, FormsMakeMenusAndTheirOddPartsSafely) {
  const std::string text =
      "<form><object class='CtrlRoot' name='rootPanel'>"
      "<object class='CtrlMenu' name='m' rect='[x:0 y:0 w:60 h:30]'>"
      "<object class='CtrlButton' name='scrollPanel' rect='[x:0 y:0 w:5 h:5]'/>"
      "<object class='CtrlMenuItem' name='submenu'/>"
      "</object>"
      "<object class='CtrlMenu' name='negative' rect='[x:0 y:0 w:-4 h:-9]'/>"
      "</object></form>";
  RootWindow window(120, 90);
  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, text));
  ASSERT_TRUE(window.root->LoadFromXML(&in));
  auto* menu = dynamic_cast<CtrlMenu*>(window.root->FindChildByName("m", false));
  // In the form a CtrlButton has the name scrollPanel; the menu must still end up with a scroll
  // panel of the proper class, since its rows live there. The item named submenu lies directly in
  // the menu, not in the panel, and so counts as no row.
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(dynamic_cast<CtrlScrollPanel*>(menu->GetScrollPanel()), nullptr);
  EXPECT_EQ(menu->GetScrollPanel()->GetParent(), menu);
  EXPECT_EQ(menu->ItemCount(), 0);
  auto* negative = dynamic_cast<CtrlMenu*>(window.root->FindChildByName("negative", false));
  ASSERT_NE(negative, nullptr);
  // Adding rows to a menu of negative size, repainting and clicking carry no expectation of their
  // own; the test asks that they run through.
  AddItems(negative, 2);
  window.Repaint();
  window.Click(10, 10);
  EXPECT_NE(VClass::FindClass("CtrlMenu"), nullptr);
}

}  // namespace
