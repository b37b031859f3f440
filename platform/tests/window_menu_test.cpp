// Popup menus under the headless driver: structure seen by the chooser, WM_COMMAND to
// the owner (id 0 included), cancel, refused entries and timers running while open.
#include <gtest/gtest.h>

#include "win/menu.h"
#include "win/testing/headless.h"
#include "window_test_support.h"

using namespace win;
using window_tests::HeadlessWindows;
using window_tests::Log;

namespace {

// Shows popup menus through the headless driver and checks what the chooser was offered, what the
// owner received and what was drawn. A test installs a chooser first, because TrackPopupMenu asks
// it during the call and returns once the menu has closed. A choice is then a message in the
// owner's queue, so it has to be peeked or pumped before it can be checked. The driver also keeps
// a record of each showing, which the tests read back by item position. The owner-draw test uses
// its own window class, whose procedure records into shared static storage.
class PopupMenu : public HeadlessWindows {
 protected:
  // The positions matter as much as the ids: tests index the recorded items as 0 Zero, 1
  // separator, 2 Grey, 3 Disabled, 4 Sub, 5 Next column. The caller destroys only the returned
  // menu, which takes the submenu with it.
  HMENU Build() {
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 10, "Ten");
    AppendMenu(sub, MF_STRING | MF_CHECKED, 11, "Eleven & more");
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 0, "Zero");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | MF_GRAYED, 2, "Grey");
    AppendMenu(menu, MF_STRING | MF_DISABLED, 3, "Disabled");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sub");
    AppendMenu(menu, MF_STRING | MF_MENUBARBREAK, 5, "Next column");
    return menu;
  }
  // Collects the whole wParam. For a menu command the high word is 0, so the value equals the
  // item's id. Commands still waiting in the queue are not in the log, so pump first.
  std::vector<WPARAM> Commands(HWND owner) {
    std::vector<WPARAM> ids;
    for (const auto& s : Log())
      if (s.hwnd == owner && s.message == WM_COMMAND) ids.push_back(s.wParam);
    return ids;
  }
};

TEST_F(PopupMenu, TheHistoryKeepsOnlyTheLatestMenus) {
  HWND owner = TopLevel(0, 0, 100, 100);
  HMENU menu = Build();
  // Two more showings than the history holds, so exactly the first two must drop out. Each showing
  // is labelled by its x position: 0 and 1 are lost, the front is 2 and the back is shown - 1.
  const int shown = static_cast<int>(::win::testing::kShownHistoryLimit) + 2;
  for (int i = 0; i < shown; ++i) TrackPopupMenu(menu, TPM_LEFTALIGN, i, 0, 0, owner, nullptr);
  DestroyMenu(menu);
  // Read after the menu is destroyed, so the records must not depend on the live handle.
  const auto history = headless::MenuHistory();
  ASSERT_EQ(history.size(), ::win::testing::kShownHistoryLimit);
  EXPECT_EQ(history.front().at.x, 2);
  EXPECT_EQ(history.back().at.x, shown - 1);
}

TEST_F(PopupMenu, ChooserSeesTheTreeAndTheChoiceIsPosted) {
  HWND owner = TopLevel(0, 0, 100, 100);
  HMENU menu = Build();
  // Counted after Build, so both the menu and its submenu are included and the final check can
  // expect a drop of two.
  long menus = headless::LiveMenus();
  headless::SetMenuChooser(headless::ChooseText("Sub/Eleven & more"));
  EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, 40, 50, 0, owner, nullptr));
  auto shown = headless::MenuHistory();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].items.size(), 6u);
  EXPECT_EQ(shown[0].at.x, 40);
  // TPM_LEFTALIGN is zero, which leaves the right-button flag as the entire value.
  EXPECT_EQ(shown[0].flags, TPM_RIGHTBUTTON);
  EXPECT_TRUE(shown[0].items[1].flags & MF_SEPARATOR);
  EXPECT_TRUE(shown[0].items[2].flags & MF_GRAYED);
  EXPECT_EQ(shown[0].items[4].submenu.size(), 2u);
  EXPECT_TRUE(shown[0].items[4].submenu[1].flags & MF_CHECKED);
  EXPECT_TRUE(shown[0].items[5].flags & MF_MENUBARBREAK);
  MSG m;
  // The filter takes the command straight from the queue without dispatching it, past whatever
  // else the new window has waiting.
  ASSERT_TRUE(PeekMessage(&m, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(m.wParam, MAKEWPARAM(11, 0));
  EXPECT_TRUE(headless::WriteMenuPng(shown[0], std::string(getenv("TMPDIR")) + "/menu.png"));
  DestroyMenu(menu);
  EXPECT_EQ(headless::LiveMenus(), menus - 2) << "submenus go with their menu";
}

TEST_F(PopupMenu, IdZeroIsAChoiceAndCancelPostsNothing) {
  HWND owner = TopLevel(0, 0, 100, 100);
  HMENU menu = Build();
  headless::SetMenuChooser(headless::ChooseId(0));
  TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
  // With no chooser the showing ends as a cancel, which must stay distinct from choosing id 0.
  headless::SetMenuChooser(nullptr);
  TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
  headless::SetMenuChooser(headless::ChooseId(2));  // grey: not selectable
  TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
  headless::SetMenuChooser(headless::ChooseId(3));  // disabled: not selectable
  TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
  ASSERT_TRUE(headless::RunUntilIdle());
  // Four showings, one command: the cancel and the two refused items would each have added an
  // entry here.
  EXPECT_EQ(Commands(owner), (std::vector<WPARAM>{0}));
  headless::SetMenuChooser(headless::ChooseId(5));
  // With TPM_RETURNCMD the result is the chosen id, not a success flag; 5 cannot be mistaken for
  // TRUE.
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 5);
  DestroyMenu(menu);
}

TEST_F(PopupMenu, TimersAndPostedMessagesRunWhileTheMenuIsOpen) {
  HWND owner = TopLevel(0, 0, 100, 100);
  // Drains what creating the window left behind before the timer and the posted message are set
  // up.
  ASSERT_TRUE(headless::RunUntilIdle());
  // Static because a lambda used as a timer procedure cannot capture. It is zeroed separately, as
  // a static keeps its value if the test is repeated in one process.
  static int ticks;
  ticks = 0;
  // Without a window the system picks the timer's id, so the returned value is the one KillTimer
  // needs.
  UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
  PostMessage(owner, WM_USER, 0, 0);
  HMENU menu = Build();
  // Stays -1 if the chooser is never called, which differs from a chooser that saw no ticks.
  int ticksSeen = -1;
  headless::SetMenuChooser([&](const headless::MenuShown&) -> std::optional<UINT> {
    EXPECT_EQ(window_tests::Count(owner, WM_USER), 1) << "posted messages run as the menu opens";
    PumpMessages(250);  // time passes with the menu open
    // Copied while the menu is open, so ticks after it closes cannot count. At 100 ms apart, 250
    // ms holds the ticks at 100 and 200, hence 2.
    ticksSeen = ticks;
    // Chooses the item with id 0; an empty optional would be the value for no choice.
    return 0;
  });
  TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
  EXPECT_EQ(ticksSeen, 2);
  KillTimer(nullptr, timer);
  DestroyMenu(menu);
}

TEST_F(PopupMenu, BadArgumentsFail) {
  HMENU menu = CreatePopupMenu();
  EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
  // The refused showing leaves the menu alive, so the first destroy succeeds. From then on the
  // handle is stale, and both destroying it and appending to it must fail.
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_FALSE(AppendMenu(menu, MF_STRING, 1, "x"));
}

}  // namespace

namespace {

// Entries are copies taken during the messages. The device context in a copied DRAWITEMSTRUCT
// belongs to that message, so read only the plain fields later. drawn and drawnPixel grow together
// and share indexes.
struct OwnerDrawSeen {
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  std::vector<COLORREF> drawnPixel;  // read back inside each drawn item
};

// One record shared by the window procedure and the test, which must empty it before showing a
// menu.
OwnerDrawSeen& OwnerDrawn() {
  static OwnerDrawSeen seen;
  return seen;
}

LRESULT OwnerDrawProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    m->itemWidth = 50;
    m->itemHeight = 30;
    // Stored after the size is filled in, so the record holds the owner's answer as well as the
    // request.
    OwnerDrawn().measured.push_back(*m);
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    FillRect(d->hDC, &d->rcItem, brush);
    DeleteObject(brush);
    OwnerDrawn().drawn.push_back(*d);
    // Read after the fill and while the device context is still valid, so it shows that the
    // owner's colour landed inside this item's rectangle.
    OwnerDrawn().drawnPixel.push_back(GetPixel(d->hDC, d->rcItem.left + 3, d->rcItem.top + 3));
    return TRUE;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

TEST_F(PopupMenu, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  WNDCLASS wc{};
  wc.lpfnWndProc = OwnerDrawProc;
  wc.lpszClassName = "OwnerDrawOwner";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND owner = CreateWindowEx(0, "OwnerDrawOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
  // Emptied after the window exists and before the menu is shown, so the counts below belong to
  // this menu alone.
  OwnerDrawn() = {};
  static const char first[] = "first";
  static const char second[] = "second";
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_OWNERDRAW, 7, first);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_OWNERDRAW | MF_CHECKED | MF_GRAYED, 8, second);
  AppendMenu(menu, MF_STRING, 9, "plain");
  // Nothing is chosen, yet the menu is still measured and drawn.
  headless::SetMenuChooser(nullptr);
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 10, 10, 0, owner, nullptr));

  const auto shown = headless::MenuHistory();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].items[0].itemData, reinterpret_cast<UINT_PTR>(first)) << "the data is kept, not read as text";
  EXPECT_EQ(shown[0].items[0].text, "");
  // Two of four items: the separator and the plain string are not put to the owner.
  ASSERT_EQ(OwnerDrawn().measured.size(), 2u);
  EXPECT_EQ(OwnerDrawn().measured[0].CtlType, ODT_MENU);
  EXPECT_EQ(OwnerDrawn().measured[0].itemID, 7u);
  EXPECT_EQ(OwnerDrawn().measured[1].itemData, reinterpret_cast<UINT_PTR>(second));
  ASSERT_EQ(OwnerDrawn().drawn.size(), 2u);
  // Both references point into a vector that grows when the menu is drawn again for the PNG, so
  // they must not be used after that call.
  const DRAWITEMSTRUCT& a = OwnerDrawn().drawn[0];
  const DRAWITEMSTRUCT& b = OwnerDrawn().drawn[1];
  EXPECT_EQ(a.itemID, 7u);
  EXPECT_EQ(a.itemState, 0u);
  EXPECT_EQ(b.itemState, ODS_CHECKED | ODS_GRAYED);
  EXPECT_EQ(a.itemAction, ODA_DRAWENTIRE);
  EXPECT_EQ(a.rcItem.bottom - a.rcItem.top, 30) << "the height the owner gave";
  // A lower bound, since the item may be given more width than the owner asked for.
  EXPECT_GE(a.rcItem.right - a.rcItem.left, 50);
  EXPECT_EQ(b.rcItem.top, a.rcItem.bottom + 8) << "below the separator";
  EXPECT_EQ(OwnerDrawn().drawnPixel[0], RGB(10, 200, 30)) << "the owner draws on the menu's picture";

  EXPECT_TRUE(headless::WriteMenuPng(shown[0], std::string(getenv("TMPDIR")) + "/owner.png"));
  // Two draws from the showing and two more from writing the PNG. The owner therefore has to live
  // until the picture is written.
  EXPECT_EQ(OwnerDrawn().drawn.size(), 4u) << "every picture of the menu is the owner's drawing";
  DestroyMenu(menu);
  DestroyWindow(owner);
  UnregisterClass("OwnerDrawOwner", nullptr);
}
