// COptionMenu: entries and their markers, the native popup built from them, where it
// opens, what a choice or a cancel reports, and choices made stale while it was open.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <string>

#include "edit_recorders.h"
#include "toolkit_test_support.h"
#include "vstgui/COptionMenu.h"
#include "win/menu.h"

using namespace toolkit_tests;
namespace headless = win::headless;

namespace {

// The "?" survives if getEntry writes nothing, which keeps a failed lookup apart from an empty
// entry. The buffer holds the longest stored text, 255 characters, and its terminator.
std::string entryText(const COptionMenu& menu, std::int32_t index) {
  char text[256] = "?";
  menu.getEntry(index, text);
  return text;
}

// One line per shown item: flags in hex, id, text; submenus indented.
std::string describe(const std::vector<headless::MenuItemShown>& items, const std::string& indent = "") {
  std::string out;
  for (const auto& item : items) {
    char line[400];
    std::snprintf(line, sizeof line, "%s%x %u %s\n", indent.c_str(), item.flags, item.id, item.text.c_str());
    out += line;
    // A submenu's lines directly follow the item that opens it, two spaces further in, so the
    // result lists the popup depth first.
    out += describe(item.submenu, indent + "  ");
  }
  return out;
}

}  // namespace

TEST(OptionMenu, EntriesInsertRemoveAndCurrent) {
  COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0);
  EXPECT_EQ(menu.getCurrent(), -1);
  EXPECT_TRUE(menu.addEntry("-T Title"));
  EXPECT_EQ(menu.getCurrent(), 0) << "the first entry becomes current";
  menu.addEntry("-");
  menu.addEntry("one");
  menu.addEntry("two");
  // A null text is stored as an empty entry, not refused. The positions are now 0 title, 1
  // separator, 2 "one", 3 "two", 4 empty.
  menu.addEntry(nullptr);
  EXPECT_EQ(entryText(menu, 4), "");

  // With false as second argument the index counts ordinary entries only, passing over the title
  // and the separator: 0 means position 2, 1 means 3 and 2 means 4.
  EXPECT_TRUE(menu.setCurrent(0, false));
  EXPECT_EQ(menu.getCurrent(), 2) << "the first ordinary entry";
  // Reading with false converts back the same way, so position 2 is reported as 0.
  EXPECT_EQ(menu.getCurrent(nullptr, false), 0);
  EXPECT_TRUE(menu.setCurrent(4, false));
  EXPECT_EQ(menu.getCurrent(), 4) << "too few: the last entry";
  // An index equal to the number of entries is refused, even though the smaller 4, also beyond the
  // three ordinary entries, was moved to the last one.
  EXPECT_FALSE(menu.setCurrent(5, false));
  EXPECT_FALSE(menu.setCurrent(1)) << "a separator is never current";
  EXPECT_FALSE(menu.setCurrent(5));
  EXPECT_FALSE(menu.setCurrent(-1));

  menu.setCurrent(2);
  menu.checkEntry(2, true);
  // Inserting in front shifts "one" from 2 to 3 and the current index follows it, but the check
  // flag stays at 2, which now holds the separator.
  EXPECT_TRUE(menu.addEntry("zero", 0));
  EXPECT_EQ(menu.getCurrent(), 3) << "the same entry stays current";
  char text[256];
  menu.getCurrent(text);
  EXPECT_STREQ(text, "one");
  EXPECT_TRUE(menu.isCheckEntry(2)) << "check flags keep their positions";
  EXPECT_FALSE(menu.isCheckEntry(3));
  EXPECT_TRUE(menu.addEntry("far", 100));
  EXPECT_EQ(entryText(menu, 6), "far") << "stored at the end";

  // Everything moves down by one: the current index goes from 3 to 2, and the flag from 2 to 1,
  // still on the separator.
  EXPECT_TRUE(menu.removeEntry(0));
  EXPECT_EQ(menu.getCurrent(), 2);
  EXPECT_FALSE(menu.isCheckEntry(2)) << "removal moves the flags with the texts";
  EXPECT_TRUE(menu.isCheckEntry(1));
  EXPECT_EQ(menu.getIndex("two"), 3);
  // The whole text has to match; a prefix finds nothing.
  EXPECT_EQ(menu.getIndex("tw"), -1);
  EXPECT_EQ(menu.getIndex(nullptr), -1);
  EXPECT_TRUE(menu.setEntry(3, "deux"));
  // A null text reports success but leaves the entry as it was.
  EXPECT_TRUE(menu.setEntry(3, nullptr));
  EXPECT_EQ(entryText(menu, 3), "deux");
  // Six entries are left, 0 to 5, so 7 names none.
  EXPECT_FALSE(menu.setEntry(7, "x"));
  EXPECT_TRUE(menu.checkEntryAlone(3));
  EXPECT_FALSE(menu.isCheckEntry(1));
  EXPECT_FALSE(menu.checkEntry(-1, true));

  menu.addEntry(std::string(300, 'x').c_str());
  EXPECT_EQ(entryText(menu, menu.getNbEntries() - 1).size(), 255u);
  EXPECT_TRUE(menu.removeAllEntry());
  EXPECT_EQ(menu.getNbEntries(), 0);
  EXPECT_EQ(menu.getCurrent(), -1);
  EXPECT_FALSE(menu.removeEntry(0));
  EXPECT_TRUE(menu.isTypeOf("COptionMenu"));
  EXPECT_TRUE(menu.isTypeOf("CParamDisplay"));
}

TEST(OptionMenu, RefusesThe1025thEntryInBothForms) {
  COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0);
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(menu.addEntry("e"));
  EXPECT_FALSE(menu.addEntry("one more"));
  // Inserting at the front hits the same limit of 1024 as appending.
  EXPECT_FALSE(menu.addEntry("one more", 0));
  auto* sub = new COptionMenu(CRect(0, 0, 10, 10), nullptr, 0);
  EXPECT_FALSE(menu.addEntry(sub, "sub"));
  // A refused submenu is not kept, so the reference given up below is the test's own.
  EXPECT_EQ(menu.getNbSubMenus(), 0);
  sub->forget();
  COptionMenu small(CRect(0, 0, 10, 10), nullptr, 0);
  // This menu is empty, so it is the null submenu that is refused, not the number of entries.
  EXPECT_FALSE(small.addEntry(static_cast<COptionMenu*>(nullptr), "sub"));
}

TEST(OptionMenu, PrefixNumbersAndValues) {
  struct Case {
    std::int32_t mode;
    const char* entry;
    const char* submenuEntry;
  } cases[] = {
      {0, "a", "-Ms"},
      {2, "2 a", "-M3 s"},
      {3, "02 a", "-M03 s"},
      {4, "002 a", "-M003 s"},
  };
  // Numbers count from one: "a" at position 1 gets 2 and the submenu at position 2 gets 3. Modes
  // 2, 3 and 4 pad to one, two and three digits. The "-M" marker stays in front of the number, as
  // in "-M03 s".
  for (const Case& c : cases) {
    COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr, kMultipleCheckStyle);
    menu.addEntry("first");
    menu.setPrefixNumbers(c.mode);
    menu.addEntry("a");
    auto* sub = new COptionMenu(CRect(0, 0, 10, 10), nullptr, 0);
    menu.addEntry(sub, "s");
    sub->forget();
    EXPECT_EQ(entryText(menu, 1), c.entry) << c.mode;
    EXPECT_EQ(entryText(menu, 2), c.submenuEntry) << c.mode;
    // The fraction is cut off to find the entry, so 1.7 selects 1, while getValue still returns
    // 1.7 afterwards.
    menu.setValue(1.7f);
    EXPECT_EQ(menu.getCurrent(), 1);
    EXPECT_TRUE(menu.isCheckEntry(1)) << "multiple check toggles";
    // The menu has three entries, so 3 is the first value too large; -1.5 is below the range.
    // Neither replaces the stored value.
    menu.setValue(3.f);
    menu.setValue(-1.5f);
    EXPECT_EQ(menu.getCurrent(), 1) << "out of range values are ignored";
    EXPECT_FLOAT_EQ(menu.getValue(), 1.7f);
  }
}

class OptionMenuInFrame : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    frame = new CFrame(CRect(0, 0, 200, 120), host, &editor);
    container = new CViewContainer(CRect(20, 30, 180, 110), frame);
    frame->addView(container);
    // The rectangle is relative to the container at (20, 30), so the menu covers x 30 to 130 and y
    // 40 to 60 in the frame. The click in open() at (40, 45) falls inside it.
    menu = new COptionMenu(CRect(10, 10, 110, 30), &listener, 9);
    container->addView(menu);
  }
  void TearDown() override {
    frame->forget();
    // Checked once the frame is gone: each native menu built for a popup must have been destroyed
    // by then.
    EXPECT_EQ(headless::LiveMenus(), 0);
    HostWindowTest::TearDown();
  }
  // Clicks the menu with `chooser` answering; returns the menu the popup showed.
  headless::MenuShown open(headless::MenuChooser chooser, headless::Button button = headless::Button::Left) {
    // The chooser has to be set before the input is processed, because it answers while the popup
    // is open.
    headless::SetMenuChooser(std::move(chooser));
    const win::POINT p = screenOf(frame, 40, 45);
    headless::MoveTo(p.x, p.y);
    headless::Press(button);
    headless::Release(button, 50);
    EXPECT_TRUE(headless::RunUntilIdle());
    const auto history = headless::MenuHistory();
    return history.empty() ? headless::MenuShown{} : history.back();
  }
  // The caller owns the returned reference: it adds the submenu to a menu, which keeps it, and
  // then calls forget().
  COptionMenu* submenu(std::initializer_list<const char*> texts) {
    auto* sub = new COptionMenu(CRect(0, 0, 10, 10), nullptr, 0);
    for (const char* t : texts) sub->addEntry(t);
    return sub;
  }

  RecordingEditor editor;
  RecordingListener listener;
  CFrame* frame = nullptr;
  CViewContainer* container = nullptr;
  COptionMenu* menu = nullptr;
};

TEST_F(OptionMenuInFrame, PopupShowsMarkersChecksAndNumbersSubmenusDepthFirst) {
  COptionMenu* a = submenu({"a0", "a1"});
  COptionMenu* b = submenu({"b0", "-G b1", "b2", "-"});
  menu->setStyle(kCheckStyle);
  menu->addEntry("-T Head");
  menu->addEntry(a, "A");
  menu->addEntry(b, "B");
  menu->addEntry("-");
  menu->addEntry("-G grey");
  menu->addEntry("plain");
  menu->addEntry("-Mdangling");  // no submenu left for it
  // A literal entry keeps its marker as plain text, so it is shown as "-Tunit" with no flags.
  menu->addLiteralEntry("-Tunit");
  a->forget();
  b->forget();
  // In the check style the current entry gets the check mark, flag 8 in the line of "plain".
  menu->setCurrent(5);
  // Without a chooser the popup is cancelled, but it is still recorded.
  const headless::MenuShown shown = open(nullptr);
  // The root has eight entries, so its ids are 0 to 7 and the submenus go on from there: "A" at 8,
  // "B" at 8 + 2 = 10. Titles, separators and items that open a submenu show id 0 but still use up
  // their position. The dangling entry is left out, yet it keeps 6, so the literal one has 7.
  const std::string expected =
      "2 0  Head\n"
      "10 0 A\n"
      "  0 8 a0\n"
      "  0 9 a1\n"
      "10 0 B\n"
      "  0 10 b0\n"
      "  1 11  b1\n"
      "  0 12 b2\n"
      "  800 0 \n"
      "800 0 \n"
      "1 4  grey\n"
      "8 5 plain\n"
      "0 7 -Tunit\n";
  EXPECT_EQ(describe(shown.items), expected);
  const win::POINT origin = screenOf(frame, 0, 0);
  EXPECT_EQ(shown.at.x, origin.x + 20 + 10);
  EXPECT_EQ(shown.at.y, origin.y + 30 + 30) << "below the control";
  EXPECT_EQ(shown.owner, frame->getSystemWindow());
  EXPECT_EQ(listener.controls.size(), 0u) << "cancelled";
  EXPECT_EQ(editor.log, "begin 9;end 9;") << "the bracket closes on a cancel too";
  EXPECT_EQ(frame->getFocusView(), nullptr);
}

TEST_F(OptionMenuInFrame, ThreeMenusNumberTheirItemsInBlocks) {
  COptionMenu* a = submenu({"a0", "a1"});
  COptionMenu* b = submenu({"b0", "b1", "b2", "b3"});
  menu->addEntry("r0");
  menu->addEntry(a, "A");
  menu->addEntry(b, "B");
  a->forget();
  b->forget();
  struct Case {
    win::UINT id;
    COptionMenu* holder;
    std::int32_t index;
  } cases[] = {{0, menu, 0}, {3, a, 0}, {4, a, 1}, {5, b, 0}, {8, b, 3}};
  for (const Case& c : cases) {
    listener.clear();
    editor.log.clear();
    // The cases share one menu, so the root goes back to entry 0 before each choice.
    menu->setCurrent(0);
    open(headless::ChooseId(c.id));
    ASSERT_EQ(listener.controls.size(), 1u) << c.id;
    // The submenus were created without a listener, yet the root's listener is told, with the
    // submenu as the control.
    EXPECT_EQ(listener.controls[0], c.holder) << c.id;
    EXPECT_EQ(c.holder->getCurrent(), c.index) << c.id;
    EXPECT_EQ(menu->getLastResult(), static_cast<std::int32_t>(c.id));
    // No entry has the index -2, so the comparison below shows that getLastItemMenu wrote a
    // result.
    std::int32_t inMenu = -2;
    EXPECT_EQ(menu->getLastItemMenu(inMenu), c.holder);
    EXPECT_EQ(inMenu, c.index);
    if (c.holder != menu) {
      EXPECT_EQ(menu->getCurrent(), 0) << "the root entry stays current";
    }
    EXPECT_EQ(editor.log, "begin 9;end 9;");
  }
}

TEST_F(OptionMenuInFrame, PlacementButtonsAndColumns) {
  for (int i = 0; i < 5; ++i) menu->addEntry(("e" + std::to_string(i)).c_str());
  menu->setNbItemsPerColumn(2);
  menu->setStyle(kPopupStyle);
  const headless::MenuShown shown = open(nullptr, headless::Button::Right);
  const win::POINT origin = screenOf(frame, 0, 0);
  // The container's 30 plus the menu's own top of 10; without the popup style it would be the
  // bottom, 30 + 30.
  EXPECT_EQ(shown.at.y, origin.y + 30 + 10) << "above: at the control's top";
  EXPECT_NE(shown.flags & win::TPM_RIGHTBUTTON, 0u);
  ASSERT_EQ(shown.items.size(), 5u);
  // Two items per column split five entries into 2, 2 and 1, so a new column starts at 2 and 4 but
  // not at 0.
  for (int i = 0; i < 5; ++i) EXPECT_EQ((shown.items[i].flags & win::MF_MENUBARBREAK) != 0, i == 2 || i == 4) << i;
}

TEST_F(OptionMenuInFrame, ChoiceIsDroppedWhenTheEntriesChangedWhileOpen) {
  menu->addEntry("unit a");
  menu->addEntry("unit b");
  open([this](const headless::MenuShown&) -> std::optional<win::UINT> {
    // A timer refilling the menu while its popup is open.
    menu->removeAllEntry();
    // The new list is as long as the old one, so id 1 is still in range and only the change itself
    // can tell that "unit b" was meant, not "unit d".
    menu->addEntry("unit c");
    menu->addEntry("unit d");
    return 1;
  });
  EXPECT_EQ(listener.controls.size(), 0u);
  // This 0 comes from the refill, where the first entry added becomes current, and not from the
  // choice.
  EXPECT_EQ(menu->getCurrent(), 0);
  EXPECT_EQ(editor.log, "begin 9;end 9;");
  EXPECT_EQ(frame->getFocusView(), nullptr);
}

TEST_F(OptionMenuInFrame, DrawsTheCurrentEntryWithoutItsNumber) {
  const CColor ink{250, 250, 250, 255};
  // Returns the leftmost and rightmost columns holding ink inside the menu's rectangle, or -1 for
  // both when there is none. Both menus get the same colour and alignment, so only the text drawn
  // can make the results differ.
  auto textExtent = [&](COptionMenu& m) {
    m.setFontColor(ink);
    m.setHoriAlign(kLeftText);
    Surface surface(200, 40, kPaper);
    CDrawContext context(nullptr, surface.dc);
    m.draw(&context);
    int left = -1, right = -1;
    for (int y = 10; y < 30; ++y)
      for (int x = 10; x < 110; ++x)
        if (surface.is(x, y, ink)) {
          if (left == -1 || x < left) left = x;
          right = std::max(right, x);
        }
    return std::pair{left, right};
  };
  COptionMenu plain(CRect(10, 10, 110, 30), nullptr, 0);
  plain.addEntry("abcdefgh");
  menu->setPrefixNumbers(3);
  // The shorter entry comes first, so drawing the wrong one would give a narrower extent than the
  // plain menu's.
  menu->addEntry("abc");
  menu->addEntry("abcdefgh");
  menu->setCurrent(1);
  // The entry's text does contain the number, so equal extents mean that draw() leaves it out.
  EXPECT_EQ(entryText(*menu, 1), "02 abcdefgh");
  EXPECT_EQ(textExtent(*menu), textExtent(plain)) << "the number is not shown";
  menu->removeAllEntry();
  EXPECT_EQ(textExtent(*menu), std::pair(-1, -1)) << "no entry: no text";
}
