// The editor's own controls: push buttons, hot-spot buttons, movie maps, menu maps and
// the switchable option menu, by pixels (each stacked image carries a marker: red = id -
// 10000, green = image) and by scripted presses, drags and releases.
#include <gtest/gtest.h>

#include <string>

#include "edit_recorders.h"
#include "toolkit_test_support.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CHotSpotButton.h"
#include "vstgui/CMenuMap.h"
#include "vstgui/CMovieMap.h"
#include "vstgui/COptionMenu2.h"
#include "vstgui/CPushButton.h"
#include "win/clock.h"

using namespace toolkit_tests;
namespace headless = win::headless;

namespace {

// Bitmap 10028: 41 x 60, three images 20 high. Bitmap 10013: 30 x 20, one image with a
// hot spot (10, 4, 20, 16) marked green 7.
constexpr std::int32_t kStacked = 10028;
constexpr std::int32_t kSpots = 10013;

// The image whose marker shows at a frame point, -1 for no marker.
int imageAt(CFrame* frame, int x, int y, int id = kStacked) {
  // For bitmap 10028 the red part must read 28 and blue 0xA5; green is then the image number. Red
  // is a single byte, so this works for ids from 10000 to 10255.
  const win::COLORREF c = headless::PixelAt(frame->getSystemWindow(), x, y);
  if (win::GetRValue(c) != id - 10000 || win::GetBValue(c) != 0xA5) return -1;
  return win::GetGValue(c);
}

// Holds one reference each to the frame and the two bitmaps. The frame works with `editor` and the
// controls report to `listener`, so a test can tell an edit bracket (editor.log) from a value
// report (listener.values). Controls passed to addView are left to the frame, and the tests do not
// forget them.
class EditorControls : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    frame = new CFrame(CRect(0, 0, 200, 120), host, &editor);
    stacked = new CBitmap(kStacked);
    spots = new CBitmap(kSpots);
  }
  void TearDown() override {
    // The frame goes before the bitmaps its controls draw with, and the host, its parent window,
    // goes last.
    frame->forget();
    stacked->forget();
    spots->forget();
    HostWindowTest::TearDown();
  }
  // Draws the frame now, as a paint would.
  void paint() {
    // setDirty makes the views redraw. InvalidateRect gives the window an update region, without
    // which UpdateWindow sends no paint. UpdateWindow paints before it returns, so a test can read
    // pixels on the next line.
    frame->setDirty();
    win::InvalidateRect(frame->getSystemWindow(), nullptr, win::FALSE);
    win::UpdateWindow(frame->getSystemWindow());
  }
  void moveTo(int x, int y, win::DWORD delay = 0) {
    const win::POINT p = screenOf(frame, x, y);
    headless::MoveTo(p.x, p.y, delay);
  }
  // Press at the first point, move through the others, release at the last.
  void drag(std::initializer_list<std::pair<int, int>> points) {
    // The list needs at least one point, since the first is read without a check. With a single
    // point the button is pressed and released on the same spot.
    auto it = points.begin();
    moveTo(it->first, it->second);
    headless::Press(headless::Button::Left);
    for (++it; it != points.end(); ++it) moveTo(it->first, it->second, 30);
    headless::Release(headless::Button::Left, 30);
    ASSERT_TRUE(headless::RunUntilIdle());
  }
  void reset() {
    listener.clear();
    editor.log.clear();
  }

  RecordingEditor editor;
  RecordingListener listener;
  CFrame* frame = nullptr;
  CBitmap* stacked = nullptr;
  CBitmap* spots = nullptr;
};

}  // namespace

TEST_F(EditorControls, PushButtonShowsReleasedPressedAndInactiveImages) {
  struct Case {
    bool active;
    float value;
    int image;
  } cases[] = {{true, 0.f, 0}, {true, 1.f, 1}, {false, 0.f, 2}, {false, 1.f, 2}};
  // The button is 41 x 20, exactly one image of the 41 x 60 bitmap, so the marker at (12, 12)
  // tells which of the three is drawn. An inactive button takes image 2 whatever its value.
  auto* button = new CPushButton(CRect(10, 10, 51, 30), &listener, 3, stacked);
  frame->addView(button);
  for (const Case& c : cases) {
    button->setActive(c.active);
    button->setValue(c.value);
    paint();
    EXPECT_EQ(imageAt(frame, 12, 12), c.image) << c.active << " " << c.value;
  }
}

TEST_F(EditorControls, PushButtonReportsOnlyAReleaseOverItself) {
  struct Case {
    const char* name;
    bool active;
    std::pair<int, int> release;
    std::size_t reports;
    const char* log;
  } cases[] = {
      {"released inside", true, {20, 20}, 1, "begin 3;end 3;"},
      {"released outside", true, {80, 80}, 0, "begin 3;end 3;"},
      {"inactive", false, {20, 20}, 0, ""},
  };
  auto* button = new CPushButton(CRect(10, 10, 51, 30), &listener, 3, stacked);
  frame->addView(button);
  for (const Case& c : cases) {
    reset();
    button->setActive(c.active);
    // The pointer leaves the button before the last point, so "released inside" also covers coming
    // back in. A press given up outside still closes its bracket, but without a report.
    drag({{15, 15}, {80, 80}, c.release});
    EXPECT_EQ(listener.controls.size(), c.reports) << c.name;
    if (c.reports) {
      EXPECT_FLOAT_EQ(listener.values[0], 1.f) << c.name;
    }
    EXPECT_EQ(editor.log, c.log) << c.name;
    EXPECT_FLOAT_EQ(button->getValue(), 0.f) << c.name;
  }
}

TEST_F(EditorControls, PushDownButtonReportsThePressAndStaysDown) {
  auto* button = new CPushDownButton(CRect(10, 10, 51, 30), &listener, 4, stacked);
  frame->addView(button);
  drag({{15, 15}, {80, 80}});
  ASSERT_EQ(listener.controls.size(), 1u);
  EXPECT_FLOAT_EQ(listener.values[0], 1.f);
  EXPECT_FLOAT_EQ(button->getValue(), 1.f);
  EXPECT_EQ(editor.log, "") << "no bracket";
  paint();
  EXPECT_EQ(imageAt(frame, 12, 12), 1);
}

TEST_F(EditorControls, HotSpotButtonReportsWhereThePressEnds) {
  struct Case {
    const char* name;
    bool wait;
    std::pair<int, int> release;
    std::size_t reports;
  } cases[] = {
      {"click", false, {15, 15}, 1},
      {"wait, released inside", true, {20, 20}, 1},
      {"wait, released outside", true, {90, 90}, 0},
  };
  auto* spot = new CHotSpotButton(CRect(10, 10, 40, 40), &listener, 5);
  frame->addView(spot);
  for (const Case& c : cases) {
    reset();
    spot->setWaitForRelease(c.wait);
    drag({{15, 15}, c.release});
    EXPECT_EQ(listener.controls.size(), c.reports) << c.name;
    EXPECT_FLOAT_EQ(spot->getValue(), 0.f);
    EXPECT_EQ(editor.log, "") << c.name;
  }
  // The last case above reported nothing, so the recorder is already empty and needs no reset
  // before this check. Reordering the cases would break that.
  spot->setListener(nullptr);
  drag({{15, 15}, {15, 15}});
  EXPECT_EQ(listener.controls.size(), 0u);
}

TEST_F(EditorControls, MovieMapFollowsItsEnabledHotSpots) {
  // Three images; hot spots side by side, and a disabled one over the first.
  auto* map = new CMovieMap(CRect(10, 10, 51, 30), &listener, 6, 3, 20, stacked, CPoint(0, 0));
  // Hot spots are relative to the map, which starts at (10, 10): the frame points x = 15, 25 and
  // 35 become 5, 15 and 25, inside the spots for images 0, 1 and 2. With three images the value is
  // index / 2, hence the reports 0.5, 1 and 0.5.
  map->addHotSpot(CRect(0, 0, 10, 20), 0);
  map->addHotSpot(CRect(10, 0, 20, 20), 1);
  map->addHotSpot(CRect(20, 0, 41, 20), 2);
  map->addHotSpot(CRect(0, 0, 5, 20), 1);  // under the first one: never found
  frame->addView(map);
  drag({{15, 15}, {25, 15}, {35, 15}, {25, 15}});
  EXPECT_EQ(listener.values, (std::vector<float>{0.5f, 1.f, 0.5f})) << "the first spot is already current";
  EXPECT_EQ(editor.log, "begin 6;end 6;");
  EXPECT_EQ(map->getIndex(), 1);
  paint();
  EXPECT_EQ(imageAt(frame, 12, 12), 1);

  reset();
  map->disableHotSpot(0);
  drag({{12, 15}});
  EXPECT_EQ(map->getIndex(), 1) << "a disabled spot is not passed over to a later one";
  EXPECT_TRUE(listener.controls.empty());
  map->enableHotSpot(0);
  drag({{12, 15}});
  EXPECT_EQ(map->getIndex(), 0);

  reset();
  // The offset is added to the found spot's image before clamping: spot 2 gives 3, held at 2, and
  // spot 0 gives 1.
  map->setValueOffset(1);
  drag({{35, 15}});
  EXPECT_EQ(map->getIndex(), 2) << "2 + 1, clamped to the last image";
  drag({{12, 15}});
  EXPECT_EQ(map->getIndex(), 1);
}

TEST_F(EditorControls, MovieMapQuickClickPicksTheClickedHotSpot) {
  auto* map = new CMovieMap(CRect(10, 10, 51, 30), &listener, 6, 3, 20, stacked, CPoint(0, 0));
  map->addHotSpot(CRect(10, 0, 20, 20), 1);
  frame->addView(map);
  struct Case {
    std::pair<int, int> at;
    float value;  // before
    std::size_t reports;
    int index;  // after
  } cases[] = {
      {{25, 15}, 0.f, 1, 1},   // on the hot spot
      {{25, 15}, 0.5f, 0, 1},  // already showing it
      {{45, 15}, 0.f, 0, 0},   // beside every hot spot: nothing changes
      {{45, 15}, 1.f, 0, 2},
  };
  // The button is held with the pointer away from the editor; the press is then handed
  // to the map with a release due between its first and its second read of the buttons.
  CDrawContext* context = frame->createDrawContext();
  const auto now = [] { return win::GetTickCount64(); };
  const auto before = now();
  context->getMouseButtons();
  // Measures how far one read of the buttons moves the clock, so the release below can be timed
  // without a fixed number.
  const auto oneRead = now() - before;
  // The pointer sits away from the editor, so only `where` says which spot was clicked; a map that
  // asked for the pointer position instead would fail the first case.
  headless::MoveTo(5, 5);
  headless::Press(headless::Button::Left);
  ASSERT_TRUE(headless::RunUntilIdle());
  for (const Case& c : cases) {
    reset();
    map->setValue(c.value);
    headless::InputEvent release;
    release.type = headless::InputEvent::Type::Release;
    // Due just after the time one read takes: the map's first look finds the button held, and its
    // next finds it released.
    headless::ScheduleInput(now() + oneRead + 1, release);
    CPoint where(c.at.first, c.at.second);
    map->mouse(context, where);
    EXPECT_EQ(listener.controls.size(), c.reports) << c.at.first << " " << c.value;
    EXPECT_EQ(map->getIndex(), c.index) << c.at.first << " " << c.value;
    EXPECT_EQ(editor.log, "begin 6;end 6;") << "one click, one bracket";
    // The scheduled release has let the button go, so it is pressed again for the next case; the
    // release after the loop undoes the last press.
    headless::Press(headless::Button::Left);
    ASSERT_TRUE(headless::RunUntilIdle());
  }
  headless::Release(headless::Button::Left);
  ASSERT_TRUE(headless::RunUntilIdle());
  context->forget();
}

// With n entries the index is value * (n - 1) rounded to the nearest: 0.5 of 20 entries is 9.5 and
// gives 10, 0.74 of 3 is 1.48 and gives 1. Setting goes the other way with a clamped index: 25
// becomes 19, and 19 / 19 is 1. A single entry would make that divisor 0. Menu and movie maps have
// to agree.
TEST(MenuMapIndex, IndexesRoundAndClamp) {
  struct Case {
    std::int32_t entries;
    float value;
    std::int32_t index;
    std::int32_t set;
    float valueAfter;
  } cases[] = {
      {20, 0.5f, 10, 25, 1.f},
      {20, 0.f, 0, -3, 0.f},
      {3, 0.74f, 1, 1, 0.5f},
      {1, 0.3f, 0, 5, 0.3f},  // a single entry has only index 0 and keeps its value
  };
  for (const Case& c : cases) {
    CMenuMap map(CRect(0, 0, 10, 10), nullptr, 0, c.entries, nullptr, nullptr);
    map.setValue(c.value);
    EXPECT_EQ(map.getIndex(), c.index) << c.entries << " " << c.value;
    map.setIndex(c.set);
    EXPECT_FLOAT_EQ(map.getValue(), c.valueAfter) << c.entries << " " << c.set;
    CMovieMap movie(CRect(0, 0, 10, 10), nullptr, 0, c.entries, 10, nullptr, CPoint(0, 0));
    movie.setValue(c.value);
    EXPECT_EQ(movie.getIndex(), c.index);
    movie.setIndex(c.set);
    EXPECT_FLOAT_EQ(movie.getValue(), c.valueAfter);
  }
  CMenuMap map(CRect(0, 0, 10, 10), nullptr, 0, 2, nullptr, nullptr);
  // The map claims points far outside its 10 x 10 area. While it is the modal view, this is how a
  // press elsewhere can reach it and close it.
  EXPECT_TRUE(map.hitTest(CPoint(500, -40)));
  EXPECT_TRUE(map.isTypeOf("CControl"));
}

TEST_F(EditorControls, MenuMapPopsUpHighlightsAndChooses) {
  // Entry 0 on the left, entry 1 on the right half of a 30 x 20 map.
  auto* map = new CMenuMap(CRect(0, 0, 30, 20), &listener, 7, 2, stacked, spots);
  map->addHotSpot(CRect(0, 0, 10, 20), 0);
  map->addHotSpot(CRect(10, 4, 20, 16), 1);
  map->setIndex(1);
  const CPoint at(60, 50);
  // The map is placed so that the current entry's hot spot starts at the point: entry 1 begins at
  // (10, 4), so the map's corner goes to 60 - 10 = 50 and 50 - 4 = 46.
  map->popup(frame, &at);
  CRect placed;
  map->getViewSize(placed);
  EXPECT_EQ(placed, CRect(50, 46, 80, 66)) << "the current entry lies under the point";
  EXPECT_EQ(frame->getModalView(), map);
  paint();
  EXPECT_EQ(imageAt(frame, 52, 48), 0) << "background";
  EXPECT_EQ(imageAt(frame, 62, 52, kSpots), 7) << "highlight over the current entry";

  // Pressed over entry 1 and released at (55, 55), which is (5, 9) in the map and so on entry 0.
  // The release chooses it and ends the popup.
  drag({{65, 55}, {55, 55}});
  ASSERT_EQ(listener.controls.size(), 1u);
  EXPECT_EQ(map->getIndex(), 0);
  EXPECT_EQ(frame->getModalView(), nullptr);
  EXPECT_FALSE(frame->isChild(map));
  EXPECT_EQ(editor.log, "") << "no bracket";

  struct Case {
    const char* name;
    std::initializer_list<std::pair<int, int>> path;
  } cases[] = {
      {"dragged out and released outside", {{55, 55}, {65, 55}, {150, 100}}},
      {"pressed outside", {{150, 100}}},
  };
  for (const Case& c : cases) {
    reset();
    map->popup(frame, &at);
    drag(c.path);
    EXPECT_TRUE(listener.controls.empty()) << c.name;
    EXPECT_EQ(map->getIndex(), 0) << c.name;
    EXPECT_EQ(frame->getModalView(), nullptr) << c.name;
  }
  EXPECT_EQ(map->getNbReference(), 1) << "still only its creator's";
  // Popping up does not take over the creator's reference as adding a control to the frame does,
  // so the test drops it.
  map->forget();
}

TEST_F(EditorControls, DisabledOptionMenu2ShowsItsBottomImageAndStaysShut) {
  auto* menu = new COptionMenu2(CRect(10, 10, 51, 30), &listener, 8, stacked);
  menu->addEntry("one");
  frame->addView(menu);
  paint();
  EXPECT_EQ(imageAt(frame, 12, 12), 0);
  menu->setMenuEnabled(false);
  EXPECT_FALSE(menu->isMenuEnabled());
  paint();
  EXPECT_EQ(imageAt(frame, 12, 12), 2);
  drag({{15, 15}});
  EXPECT_TRUE(headless::MenuHistory().empty());
  menu->setMenuEnabled(true);
  drag({{15, 15}});
  EXPECT_EQ(headless::MenuHistory().size(), 1u);
  // The log spans both presses, so its single bracket shows that the disabled menu opened none.
  EXPECT_EQ(editor.log, "begin 8;end 8;");
  EXPECT_TRUE(menu->isTypeOf("COptionMenu"));
}

// A host that reads our events once an idle: the press and its release arrive together,
// and a control's own look finds the button up. What the frame read at the press counts.
TEST_F(EditorControls, APressLetGoBeforeTheControlsOwnLookStillCounts) {
  auto* menu = new COptionMenu2(CRect(10, 10, 51, 30), &listener, 8, stacked);
  menu->addEntry("one");
  auto* button = new CPushButton(CRect(60, 10, 101, 30), &listener, 3, stacked);
  frame->addView(menu);
  frame->addView(button);
  CDrawContext* context = frame->createDrawContext();
  CPoint inMenu(15, 15), onButton(65, 15);
  // No button is pressed in the headless model here. kLeftButton stands for what the frame read at
  // the press, and the control has to go by it rather than by its own look at the context.
  menu->mouse(context, inMenu, kLeftButton);
  EXPECT_EQ(headless::MenuHistory().size(), 1u) << "the menu opens";
  listener.controls.clear();
  button->mouse(context, onButton, kLeftButton);
  ASSERT_EQ(listener.controls.size(), 1u) << "the button clicks";
  EXPECT_EQ(listener.controls[0], button);
  context->forget();
}
