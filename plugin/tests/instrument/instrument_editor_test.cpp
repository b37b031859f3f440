// The instrument's editor: its five-target menu on the unit's channels, the source as a
// target there, and no audio-in picture.
#include <gtest/gtest.h>

#include <string>

#include "EditorHarness.h"
#include "vstgui/CFrame.h"
#include "vstgui/CMenuMap.h"
#include "vstgui/CMovieMap.h"
#include "win/testing/headless.h"

namespace {

using quorvintest::EditorHarness;
using E = QuorvinEditor;
using VSTGUI::CPoint;

// Gives a point 2 pixels inside the top left corner of the hot spot with this value: the spot's
// rectangle counts from the view's corner, so both offsets are added. A null view, a view without
// hot spots or an unknown value gives (-1, -1).
CPoint HotSpotPoint(VSTGUI::CView* view, int value) {
  auto* spots = dynamic_cast<VSTGUI::HotSpots*>(view);
  const VSTGUI::HotSpot* spot = spots ? spots->hotSpotWithValue(value) : nullptr;
  if (!spot) return CPoint(-1, -1);
  return CPoint(view->size.left + spot->rect.left + 2, view->size.top + spot->rect.top + 2);
}

TEST(InstrumentEditorTest, HasBothTargetMenusAndNoAudioInPicture) {
  EditorHarness h;
  ASSERT_TRUE(h.Open());
  // The views are looked up by id: null means the editor did not build the view at all, which
  // InFrame alone could not tell from a view that is merely not showing.
  EXPECT_EQ(h.editor().view(E::kAudioIconIn), nullptr);
  for (E::ViewId id : {E::kRoutingMenu, E::kRoutingMenu2, E::kMidiDestination, E::kSendMidiTo}) {
    EXPECT_NE(h.editor().view(id), nullptr) << E::kViewNames[id];
  }
  // Both menus exist from the opening on, but join the frame only when the routing button brings
  // one up.
  EXPECT_FALSE(h.InFrame(E::kRoutingMenu));
  EXPECT_FALSE(h.InFrame(E::kRoutingMenu2));
  // A new instrument plays the entire unit.
  h.SelectManualUnit("127.0.97.1");
  // The unit is selected with the editor already open, so the pictures have to follow the change.
  // 19 is the routing of a new instance.
  EXPECT_EQ(h.Image(E::kMidiDestination), 19);
  // The top left picture has one frame past those for channels (the target itself) and buses (the
  // target plus 4, up to 8).
  EXPECT_EQ(h.Image(E::kTopLeft), 9);
  h.Close();
  EXPECT_EQ(h.editor().view(E::kRoutingMenu), nullptr);
}

// A routing and target to set, the picture index each view must then show, and whether the source
// can be clicked.
struct TargetCase {
  int routing;
  int target;
  int sourceFx;
  int leftSide;
  int topLeft;
  bool sourceOffered;
};

// gtest finds this by the argument's type, so it stays in the struct's namespace; a failing case
// is then named by its values.
void PrintTo(const TargetCase& c, std::ostream* out) { *out << "routing " << c.routing << " target " << c.target; }

class InstrumentEditorTargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(InstrumentEditorTargetTest, ShowsTheTargetAsItIs) {
  const TargetCase& c = GetParam();
  EditorHarness h;
  // Here the state is set before Open, so the pictures must come from what the editor reads on
  // opening.
  h.SelectManualUnit("127.0.97.2");
  h.plugin().setRouting(c.routing);
  h.plugin().setMidiTarget(c.target);
  ASSERT_TRUE(h.Open());
  EXPECT_EQ(h.Image(E::kSourceFx), c.sourceFx);
  EXPECT_EQ(h.Image(E::kLeftSide), c.leftSide);
  EXPECT_EQ(h.Image(E::kTopLeft), c.topLeft);
  EXPECT_EQ(h.Image(E::kSendMidiTo), 0);
  EXPECT_EQ(h.Image(E::kToControl), 0);
  for (E::ViewId id : {E::kLeftSide, E::kTopLeft}) {
    auto* picture = dynamic_cast<VSTGUI::CMovieMap*>(h.editor().view(id));
    ASSERT_NE(picture, nullptr);
    // The source's hot spot is found on buses too; it is disabled there, not removed.
    ASSERT_NE(picture->hotSpotWithValue(0), nullptr);
    EXPECT_EQ(picture->hotSpotWithValue(0)->enabled, c.sourceOffered) << E::kViewNames[id];
  }
}

// On channels (5, 15) all pictures equal the target. On buses (16 to 18) the top left adds 4:
// target 2 shows 6. Target 0 has no place on a bus and shows as 1, hence 5 at the top left.
INSTANTIATE_TEST_SUITE_P(Table, InstrumentEditorTargetTest,
                         testing::Values(TargetCase{5, 0, 0, 0, 0, true}, TargetCase{5, 3, 3, 3, 3, true},
                                         TargetCase{15, 4, 4, 4, 4, true}, TargetCase{17, 0, 1, 1, 5, false},
                                         TargetCase{16, 2, 2, 2, 6, false}, TargetCase{18, 4, 4, 4, 8, false}));

TEST(InstrumentEditorTest, RoutingButtonOffersTheSourceOnChannelsOnly) {
  EditorHarness h;
  h.SelectManualUnit("127.0.97.3");
  h.plugin().setRouting(5);
  h.plugin().setMidiTarget(2);
  ASSERT_TRUE(h.Open());

  ASSERT_TRUE(h.Click(E::kRoutingMenuButton));
  auto* five = dynamic_cast<VSTGUI::CMenuMap*>(h.editor().view(E::kRoutingMenu));
  ASSERT_NE(five, nullptr);
  ASSERT_TRUE(h.InFrame(E::kRoutingMenu));
  // The five-target menu starts at the source, so its index is the target itself.
  EXPECT_EQ(five->getIndex(), 2);
  ASSERT_TRUE(h.Click(HotSpotPoint(five, 0)));
  EXPECT_FALSE(h.InFrame(E::kRoutingMenu));
  EXPECT_EQ(h.plugin().getMidiTarget(), 0) << "the source";

  // On a bus the four-target menu, counted from FX A.
  h.plugin().setRouting(16);
  ASSERT_TRUE(h.Click(E::kRoutingMenuButton));
  auto* four = dynamic_cast<VSTGUI::CMenuMap*>(h.editor().view(E::kRoutingMenu2));
  ASSERT_NE(four, nullptr);
  ASSERT_TRUE(h.InFrame(E::kRoutingMenu2));
  EXPECT_FALSE(h.InFrame(E::kRoutingMenu));
  // Entry 2 of the menu without the source is target 3, one more than its index.
  ASSERT_TRUE(h.Click(HotSpotPoint(four, 2)));
  EXPECT_EQ(h.plugin().getMidiTarget(), 3);
}

TEST(InstrumentEditorTest, SourceHotSpotOnTheLeftSideChoosesTheSource) {
  EditorHarness h;
  h.SelectManualUnit("127.0.97.4");
  h.plugin().setRouting(5);
  h.plugin().setMidiTarget(3);
  ASSERT_TRUE(h.Open());
  // The picture takes the click directly, with no menu opened first.
  ASSERT_TRUE(h.Click(HotSpotPoint(h.editor().view(E::kLeftSide), 0)));
  EXPECT_EQ(h.plugin().getMidiTarget(), 0);
  EXPECT_EQ(h.Image(E::kSourceFx), 0);
}

// With ready false no unit is selected, while the routing is set all the same.
struct SnapshotCase {
  const char* file;
  bool ready;
  int routing;
};

void PrintTo(const SnapshotCase& c, std::ostream* out) { *out << c.file; }

// One picture per mode of the editor's refresh table, saved to be looked at.
class InstrumentSnapshotTest : public testing::TestWithParam<SnapshotCase> {};

TEST_P(InstrumentSnapshotTest, SavesTheInstrumentsEditor) {
  EditorHarness h;
  if (GetParam().ready) h.SelectManualUnit("127.0.97.5");
  h.plugin().setRouting(GetParam().routing);
  h.plugin().setMidiTarget(0);
  ASSERT_TRUE(h.Open());
  // Only opening and saving can fail here; the picture is not compared with another.
  ASSERT_TRUE(h.Snapshot(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(Modes, InstrumentSnapshotTest,
                         testing::Values(SnapshotCase{"quorvin_instrument_editor.png", true, 5},
                                         SnapshotCase{"quorvin_instrument_editor_entire_unit.png", true, 19},
                                         SnapshotCase{"quorvin_instrument_editor_not_ready.png", false, 5}));

TEST(InstrumentEditorTest, SnapshotOfTheAboutBox) {
  EditorHarness h;
  h.SelectManualUnit("127.0.97.5");
  ASSERT_TRUE(h.Open());
  ASSERT_TRUE(h.Click(E::kLogoButton));
  // Checked before saving, so that the picture cannot be one of the editor without the box.
  ASSERT_TRUE(h.InFrame(E::kAboutBox));
  ASSERT_TRUE(h.Snapshot("quorvin_instrument_about_box.png"));
}

}  // namespace
