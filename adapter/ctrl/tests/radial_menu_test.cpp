/*
 * Exercises a menu that opens into a ring of items. A press, or a move with the button held, lifts
 * the menu from its parent to the root and enlarges it around its centre; timer ticks then raise
 * the open fraction, and a release starts the ticks that close it and put it back. Some tests call
 * OnTimer themselves to check exact steps, another lets the root's timer run while messages are
 * pumped. The current menu and the depth counter are static and so shared by all menus.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CtrlLibrary.h"
#include "CtrlMenuRadial.h"
#include "CtrlRoot.h"
#include "FoundationLibrary.h"
#include "VXMLFile.h"
#include "support/colours.h"
#include "support/ctrl_probes.h"
#include "support/forms.h"
#include "support/root_window.h"
#include "support/surface.h"
#include "win/message.h"
#include "win/testing/clock.h"

using namespace VCtrl;
using ctrltest::kRed, ctrltest::kNavyPaper;

namespace {

class RadialMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    VFoundation::InitializeLibrary();
    InitializeLibrary();
    // Timer waits then follow pumped time and not the speed of the machine.
    win::headless::UseVirtualClock(true);
  }
};

// A menu with `n` items, placed in a panel that stands at (30, 20) in the window.
struct RadialMenuWindow {
  explicit RadialMenuWindow(int n) : window(400, 300) {
    panel = new ctrltest::Probe("panel");
    panel->Create(1, {{30, 20}, {300, 200}}, window.root, nullptr);
    // The root keeps the panel alive and the panel keeps the menu, so both are released after
    // Create and the two members are only borrowed pointers.
    panel->Release();
    menu = new CtrlMenuRadial("Menu");
    for (int i = 0; i < n; ++i) {
      auto* item = new CtrlMenuRadial(("item " + std::to_string(i)).c_str());
      item->SetId(10 + i);
      menu->AddItem(item);
      item->Release();
    }
    menu->Create(5, {{100, 80}, {40, 20}}, panel, nullptr);
    menu->Release();
  }
  // Ticks the menu's timer until it stops, at most `limit` times; answers the ticks.
  int TickUntilStopped(int limit) {
    // The tick that answers false is counted too, hence the + 1. If the limit is reached first,
    // the answer is limit + 1 and the timer has not stopped.
    int ticks = 0;
    while (ticks < limit && menu->OnTimer(CtrlMenuRadial::kTimerId)) ++ticks;
    return ticks + 1;
  }
  ctrltest::RootWindow window;
  ctrltest::Probe* panel;
  CtrlMenuRadial* menu;
};

TEST_F(RadialMenuTest, OpeningLiftsTheMenuToTheRootAndClosingPutsItHome) {
  RadialMenuWindow w(4);
  CtrlMenuRadial* menu = w.menu;
  // The counter is static, so the test compares with the value found here and not with a fixed
  // number.
  const std::int32_t before = CtrlMenuRadial::DepthCounter();
  // The open rectangle is 140 x 100 around the closed centre (120, 90), so it starts at (50, 40)
  // in the panel's coordinates.
  EXPECT_EQ(menu->GetOpenRect().origin.x, 100 + 20 - 70);
  EXPECT_EQ(menu->GetOpenRect().origin.y, 80 + 10 - 50);
  EXPECT_TRUE(menu->OnLeftButtonDown({5, 5}, 0));
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_TRUE(menu->IsExpanding());
  EXPECT_EQ(menu->GetParent(), w.window.root) << "lifted to the root";
  // Opening takes the counter's value as the depth and then raises the counter, so a menu opened
  // on top of this one would get a higher depth.
  EXPECT_EQ(menu->GetDepth(), static_cast<std::int16_t>(before));
  EXPECT_EQ(CtrlMenuRadial::DepthCounter(), before + 1);
  EXPECT_EQ(CtrlMenuRadial::Current(), menu);
  // Centred where it was: (30 + 100 + 20, 20 + 80 + 10) in the window.
  EXPECT_EQ(menu->GetFrame().origin.x, 150 - 70);
  EXPECT_EQ(menu->GetFrame().origin.y, 110 - 50);
  EXPECT_EQ(menu->GetSize().width, 140);
  EXPECT_EQ(menu->GetSize().height, 100);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(menu->GetItem(i)->GetParent(), menu) << i;

  for (int tick = 1; tick <= 4; ++tick) {
    // The fourth tick answers true as well: a fully open menu keeps its timer, while the last
    // closing tick answers false.
    EXPECT_TRUE(menu->OnTimer(CtrlMenuRadial::kTimerId));
    EXPECT_DOUBLE_EQ(menu->GetOpenFraction(), 0.25 * tick);
  }
  EXPECT_FALSE(menu->IsExpanding()) << "fully open after four ticks";
  EXPECT_FALSE(menu->OnTimer(2)) << "another id";
  EXPECT_DOUBLE_EQ(menu->GetOpenFraction(), 1.0);

  EXPECT_TRUE(menu->OnLeftButtonUp({5, 5}, 0));
  EXPECT_TRUE(menu->IsCollapsing());
  EXPECT_EQ(w.TickUntilStopped(10), 4) << "the fourth tick closes it and stops the timer";
  EXPECT_FALSE(menu->IsOpen());
  EXPECT_EQ(menu->GetParent(), w.panel) << "back in its home parent";
  EXPECT_EQ(menu->GetFrame().origin.x, 100) << "at its home rectangle";
  EXPECT_EQ(menu->GetFrame().origin.y, 80);
  EXPECT_EQ(menu->GetSize().width, 40);
  EXPECT_EQ(CtrlMenuRadial::DepthCounter(), before);
  EXPECT_EQ(menu->GetItem(0)->GetParent(), nullptr) << "the items leave with the ring";
  EXPECT_EQ(CtrlMenuRadial::Current(), nullptr);
}

TEST_F(RadialMenuTest, ItemsSpreadAroundTheRing) {
  RadialMenuWindow w(4);
  CtrlMenuRadial* menu = w.menu;
  menu->OnLeftButtonDown({5, 5}, 0);
  for (int tick = 0; tick < 4; ++tick) menu->OnTimer(CtrlMenuRadial::kTimerId);
  // Draw with the wobble back at 0 to read the positions the menu is laid out at.
  ctrltest::Surface surface(140, 100, kNavyPaper);
  menu->DrawContent(surface.context);
  struct Case {
    int item;
    SPoint at;
  };
  // The wobble has grown to 1.0 by now: sin(1.0) x 0.1 turns the ring by about 4.8 degrees.
  const double turn = std::sin(1.0) * 0.1;
  auto expected = [&](int i) {
    // y grows downward, so the added quarter turn puts item 0 at the bottom. For item 0 the turn
    // is 0.0841 and the angle 1.6549, which gives x = int(70 - 4.20) - 20 = 45 and y = int(50 +
    // 39.86) - 10 = 79. The radii 50 and 40 are half the open size less half of 40 x 20, so the
    // ring just fits.
    const double a = turn + i * (6.2831855f / 4) + 3.1415927f * 0.5;
    return SPoint{static_cast<int>(70 + std::cos(a) * 50) - 20, static_cast<int>(50 + std::sin(a) * 40) - 10};
  };
  for (int i = 0; i < 4; ++i) {
    const SPoint at = menu->GetItem(i)->GetFrame().origin;
    EXPECT_EQ(at.x, expected(i).x) << i;
    EXPECT_EQ(at.y, expected(i).y) << i;
  }
  // Item 0 at the bottom centre, 1 at the left, 2 at the top, 3 at the right.
  EXPECT_NEAR(menu->GetItem(0)->GetFrame().origin.y, 80, 2);
  EXPECT_NEAR(menu->GetItem(1)->GetFrame().origin.x, 0, 2);
  EXPECT_NEAR(menu->GetItem(2)->GetFrame().origin.y, 0, 2);
  EXPECT_NEAR(menu->GetItem(3)->GetFrame().origin.x, 100, 2);
  EXPECT_LT(menu->GetItem(0)->GetFrame().origin.x, 50) << "turned a little by the wobble";
}

TEST_F(RadialMenuTest, ThroughTheRootAPressOpensAndTheReleaseClosesOnTheTimer) {
  RadialMenuWindow w(3);
  CtrlMenuRadial* menu = w.menu;
  // The point (140, 110) is inside the closed menu, which covers x 130 to 170 and y 100 to 120 in
  // the window.
  w.window.MoveAndSettle(30 + 110, 20 + 90);
  w.window.Press();
  EXPECT_TRUE(menu->IsOpen());
  // No OnTimer calls here: the timer the menu started has to arrive through the root, within 2000
  // ms.
  ASSERT_TRUE(win::PumpUntil([&] { return !menu->IsExpanding(); }, 2000));
  EXPECT_DOUBLE_EQ(menu->GetOpenFraction(), 1.0);
  w.window.Repaint();
  // A point 25 below the centre of the open menu, whose frame starts at y 60.
  EXPECT_NE(w.window.Pixel(150, 60 + 50 + 25), kNavyPaper.ToCOLORREF());
  // The release lands on the open menu's centre.
  w.window.Release();
  EXPECT_TRUE(menu->IsCollapsing());
  ASSERT_TRUE(win::PumpUntil([&] { return !menu->IsOpen(); }, 2000));
  EXPECT_EQ(menu->GetParent(), w.panel);
  EXPECT_EQ(menu->GetFrame().origin.x, 100);
}

TEST_F(RadialMenuTest, MovesWithTheButtonHeldOpenMenusAndMakeThemCurrent) {
  RadialMenuWindow w(2);
  CtrlMenuRadial* menu = w.menu;
  EXPECT_TRUE(menu->OnMouseMove({5, 5}, 0));
  EXPECT_FALSE(menu->IsOpen()) << "no button, no opening";
  EXPECT_TRUE(menu->OnMouseMove({5, 5}, kModLeftButton));
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_EQ(CtrlMenuRadial::Current(), menu);
  // An item without items of its own becomes current but does not open.
  CtrlMenuRadial* item = menu->GetItem(0);
  // The current menu follows the pointer even to an item with nothing to open, so being current
  // does not mean being open.
  EXPECT_TRUE(item->OnMouseMove({1, 1}, kModLeftButton));
  EXPECT_FALSE(item->IsOpen());
  EXPECT_EQ(CtrlMenuRadial::Current(), item);
  // The menu answers false to these three, which means it does not take them, even while it is
  // open.
  EXPECT_FALSE(menu->OnRightButtonDown({1, 1}, 0));
  EXPECT_FALSE(menu->OnDoubleClick({1, 1}, 0));
  EXPECT_FALSE(menu->OnMouseWheel({1, 1}, 1.0f, 0));
  menu->OnLeftButtonUp({1, 1}, 0);
  // Nothing pumps messages in this test, so the closing ticks are run by hand.
  w.TickUntilStopped(10);
  EXPECT_FALSE(menu->IsOpen());
}

TEST_F(RadialMenuTest, ATitleTurnsRedWhileThePointerIsOverIt) {
  // It lives on the stack and has no parent, so the title is drawn straight to a surface with no
  // window involved.
  CtrlMenuRadial menu("MMMM");
  menu.Create(1, {{0, 0}, {60, 20}}, nullptr, nullptr);
  // The round with false comes first, so the leave is accepted without an enter before it and the
  // title is seen in its normal colour.
  for (bool over : {false, true}) {
    SCOPED_TRACE(over);
    if (over) {
      EXPECT_TRUE(menu.OnMouseEnter());
    } else {
      EXPECT_TRUE(menu.OnMouseLeave());
    }
    EXPECT_EQ(menu.IsHighlighted(), over);
    ctrltest::Surface surface(60, 20, kNavyPaper);
    menu.DrawContent(surface.context);
    bool onlyRed = false;
    const ctrltest::Ink ink = surface.Inked(kRed, &onlyRed);
    EXPECT_GT(ink.right, ink.left) << "the title is drawn";
    EXPECT_EQ(onlyRed, over);
    // The title has to leave at least 10 pixels free on both sides of the 60 pixel wide menu.
    EXPECT_GE(ink.left, 10) << "centred";
    EXPECT_LE(ink.right, 50);
  }
}

TEST_F(RadialMenuTest, MenusComeFromFormsWithTheirTitlesAndItems) {
  auto* menu = new CtrlMenuRadial("Tools");
  menu->SetName("tools");
  auto* item = new CtrlMenuRadial("Cut");
  menu->AddItem(item);
  item->Release();
  menu->SetFrame(3, 4, 40, 20);
  const std::string written = ctrltest::WriteForm("tools", menu);
  menu->Release();
  EXPECT_NE(written.find("title=\"Tools\""), std::string::npos) << written;
  VFoundation::VXMLFile in;
  ASSERT_TRUE(ctrltest::OpenForm(in, written));
  // Starts without a title or items, so what is found below can only come from the form.
  CtrlMenuRadial read;
  ASSERT_TRUE(in.ReadObject("tools", &read));
  EXPECT_STREQ(read.GetTitle().CString(), "Tools");
  ASSERT_EQ(read.GetItemCount(), 1);
  EXPECT_STREQ(read.GetItem(0)->GetTitle().CString(), "Cut");
}

}  // namespace
