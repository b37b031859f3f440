// COptionMenuScheme: item sizes and drawing by pixels, and owner-drawn popups of an option
// menu measured and drawn through the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_recorders.h"
#include "toolkit_test_support.h"
#include "vstgui/COptionMenu.h"
#include "vstgui/COptionMenuScheme.h"

using namespace toolkit_tests;
namespace headless = win::headless;

namespace {

// The five colours all differ, so a matching pixel tells which argument of setColors painted it.
constexpr CColor kMenuBack{230, 230, 230, 255};
constexpr CColor kSelection{20, 40, 160, 255};
constexpr CColor kInk{10, 10, 10, 255};
constexpr CColor kHiliteInk{250, 250, 250, 255};
constexpr CColor kGreyInk{128, 128, 128, 255};

// The right and bottom edges are excluded, so CRect(4, 11, 10, 17) covers 6 by 6 pixels and can
// yield at most 36.
int count(const Surface& s, const CRect& r, CColor c) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += s.is(x, y, c) ? 1 : 0;
  return n;
}

}  // namespace

TEST(OptionMenuScheme, SizesAndDrawsItems) {
  COptionMenuScheme scheme;
  scheme.setColors(kMenuBack, kSelection, kInk, kHiliteInk, kGreyInk);
  // One pixel of surface is enough here, because this context only measures and nothing is drawn
  // into it.
  Surface probeSurface(1, 1, kPaper);
  CDrawContext probe(nullptr, probeSurface.dc);
  CPoint size;
  scheme.getItemSize("-", &probe, size);
  EXPECT_EQ(size, CPoint(6, 18));
  scheme.getItemSize("Entry", &probe, size);
  // The expected width has to be taken in the small font, so it is selected before getStringWidth
  // runs; the 18 added to it matches the column that drawItem leaves free before the text.
  probe.setFont(kFontSmall);
  EXPECT_EQ(size, CPoint(probe.getStringWidth("Entry") + 18, 18));

  struct Case {
    const char* name;
    const char* text;
    std::int32_t state;
    CColor back;
    CColor ink;  // of the text; the back colour when there is none
    // True when the 6 by 6 block in the check column is filled entirely with the ink.
    bool square;
    // True when ink also appears in the last 50 pixels of the item, where the text after a tab
    // goes.
    bool rightPart;
  } cases[] = {
      {"plain", "Entry", 0, kMenuBack, kInk, false, false},
      {"selected", "Entry", COptionMenuScheme::kSelected, kSelection, kHiliteInk, false, false},
      {"disabled", "Entry", COptionMenuScheme::kDisabled | COptionMenuScheme::kSelected, kMenuBack, kGreyInk, false,
       false},
      {"checked", "Entry", COptionMenuScheme::kChecked, kMenuBack, kInk, true, false},
      {"tab", "Entry\tCtrl", 0, kMenuBack, kInk, false, true},
  };
  // The disabled case sets kSelected as well and still expects the menu background with grey ink:
  // disabled wins over selected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface surface(160, 30, kPaper);
    CDrawContext context(nullptr, surface.dc);
    // The item starts at y = 5 on a surface 30 high, which leaves paper above it to show any
    // drawing outside the rectangle.
    scheme.drawItem(c.text, 3, c.state, &context, CRect(0, 5, 160, 23));
    EXPECT_TRUE(surface.is(0, 5, c.back));
    // With exclusive edges of 160 and 23, this is the last pixel the item owns.
    EXPECT_TRUE(surface.is(159, 22, c.back));
    EXPECT_TRUE(surface.is(5, 2, kPaper)) << "nothing outside the item";
    EXPECT_GT(count(surface, CRect(18, 5, 100, 23), c.ink), 0) << "text after the check column";
    EXPECT_EQ(count(surface, CRect(4, 11, 10, 17), c.ink) == 36, c.square);
    EXPECT_EQ(count(surface, CRect(110, 5, 160, 23), c.ink) > 0, c.rightPart);
  }
  Surface separator(40, 20, kPaper);
  CDrawContext context(nullptr, separator.dc);
  scheme.drawItem("-", 0, 0, &context, CRect(0, 0, 40, 18));
  // The line sits at half the height: 18 / 2 = 9 is the black row, and the white row follows at
  // 10.
  EXPECT_TRUE(separator.is(20, 9, kColorBlack));
  EXPECT_TRUE(separator.is(20, 10, kColorWhite));
}

namespace {

// Notes each call and then passes it to the base class, so sizes and pixels stay those of the real
// scheme.
class RecordingScheme : public COptionMenuScheme {
 public:
  void getItemSize(const char* text, CDrawContext* context, CPoint& size) override {
    measured.push_back(text);
    COptionMenuScheme::getItemSize(text, context, size);
  }
  void drawItem(const char* text, std::int32_t itemId, std::int32_t state, CDrawContext* context,
                const CRect& rect) override {
    // The record reads text, item id, state, height: "two 3 1 18" is entry 3 in state 1, 18 pixels
    // high.
    drawn.push_back(std::string(text) + " " + std::to_string(itemId) + " " + std::to_string(state) + " " +
                    std::to_string(rect.height()));
    COptionMenuScheme::drawItem(text, itemId, state, context, rect);
  }
  std::vector<std::string> measured;
  std::vector<std::string> drawn;
};

class OwnerDrawnMenu : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    frame = new CFrame(CRect(0, 0, 200, 120), host, &editor);
    menu = new COptionMenu(CRect(10, 10, 110, 30), &listener, 9, nullptr, nullptr, kCheckStyle);
    frame->addView(menu);
    scheme = new RecordingScheme;
    gOptionMenuScheme = scheme;
  }
  void TearDown() override {
    // The global is cleared before the reference is given up, so no later popup can reach a
    // released scheme.
    gOptionMenuScheme = nullptr;
    scheme->forget();
    frame->forget();
    HostWindowTest::TearDown();
  }
  RecordingEditor editor;
  RecordingListener listener;
  CFrame* frame = nullptr;
  COptionMenu* menu = nullptr;
  RecordingScheme* scheme = nullptr;
};

}  // namespace

TEST_F(OwnerDrawnMenu, ThePopupIsMeasuredAndDrawnByTheScheme) {
  // Only the marker "-T" is taken off, so the scheme receives " Title" with its leading space.
  menu->addEntry("-T Title");
  menu->addEntry("one");
  menu->addEntry("-");
  menu->addEntry("two");
  menu->setCurrent(3);
  headless::SetMenuChooser([this](const headless::MenuShown& shown) -> std::optional<win::UINT> {
    // The entries change while the popup is open; the items keep what was shown.
    menu->removeAllEntry();
    // Writing the picture measures and draws the items a second time, when the menu's own entries
    // are already gone.
    EXPECT_TRUE(headless::WriteMenuPng(shown, std::string(std::getenv("TMPDIR")) + "/scheme.png"));
    return std::nullopt;
  });
  const win::POINT p = screenOf(frame, 20, 20);
  headless::Click(p.x, p.y, headless::Button::Left, 50);
  ASSERT_TRUE(headless::RunUntilIdle());

  const auto shown = headless::MenuHistory().back();
  ASSERT_EQ(shown.items.size(), 4u);
  EXPECT_NE(shown.items[0].flags & win::MF_OWNERDRAW, 0u);
  EXPECT_EQ(shown.items[2].flags & win::MF_OWNERDRAW, 0u) << "separators stay the platform's";
  EXPECT_EQ(scheme->measured, (std::vector<std::string>{" Title", "one", "two", " Title", "one", "two"}));
  // The ids are positions in the menu: the separator takes 2 although it is never recorded, so
  // "two" has 3.
  const std::vector<std::string> once{" Title 0 2 18", "one 1 0 18", "two 3 1 18"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(scheme->drawn, twice) << "at opening and for the picture";
  EXPECT_EQ(listener.controls.size(), 0u);

  // Without the focus on an option menu, the frame leaves owner-drawn items alone.
  win::HMENU popup = win::CreatePopupMenu();
  // With MF_OWNERDRAW the last argument is data for the owner rather than a text to show, so the
  // frame must not take it for an item of its own.
  win::AppendMenu(popup, win::MF_OWNERDRAW, 5, "stray");
  // Drops the earlier chooser, which would empty the menu and write the picture again.
  headless::SetMenuChooser(nullptr);
  win::TrackPopupMenu(popup, 0, 0, 0, 0, frame->getSystemWindow(), nullptr);
  win::DestroyMenu(popup);
  // Six is two passes over three owner-drawn items; a seventh would mean that the stray item was
  // measured.
  EXPECT_EQ(scheme->measured.size(), 6u);
}
