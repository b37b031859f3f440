// The editor's view table, row by row as laid out, its hot spots, its artwork, and the
// rows each build's editor asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "EditorHarness.h"
#include "QuorvinBuild.h"
#include "ViewDescription.h"
#include "ViewFactory.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using namespace VSTGUI;

namespace {

// An id of 0 means that the row has no such picture, and the artwork test skips it.
struct BitmapSize {
  int id, width, height;
};

// The width and height further down are those of the view, while each BitmapSize covers the whole
// stack of images: "leftSide" is 512 high and its bitmap 3072, which makes 6 images. An
// imageHeight of -1 marks rows that give no image height of their own.
struct ExpectedRow {
  const char* className;
  const char* viewName;
  BitmapSize bitmap;
  BitmapSize second;
  int left, top, width, height, tag, subImages, imageHeight, hotSpotCount;
  const char* parentName;
};

// As laid out for the editor; bitmap sizes are width x height of the whole resource.
const ExpectedRow kExpected[] = {
    {"CFrame", "frame", {10001, 750, 534}, {0, 0, 0}, 0, 0, 750, 534, -1, 0, -1, 0, ""},
    {"CPushButton", "launchButton", {10033, 192, 40}, {0, 0, 0}, 17, 94, 192, 20, 18, 0, -1, 0, "frame"},
    {"CMovieMap", "multiBankLabel", {10022, 84, 32}, {0, 0, 0}, 17, 138, 84, 16, -1, 2, 16, 0, "frame"},
    {"COptionMenu", "multiBankMenu", {10020, 190, 48}, {0, 0, 0}, 18, 154, 190, 24, 15, 0, -1, 0, "frame"},
    {"CMovieMap", "multiPatchLabel", {10023, 88, 32}, {0, 0, 0}, 17, 182, 88, 16, -1, 2, 16, 0, "frame"},
    {"COptionMenu", "multiPatchMenu", {10034, 190, 48}, {0, 0, 0}, 18, 198, 190, 24, 16, 0, -1, 0, "frame"},
    {"CMovieMap", "singleBankLabel", {10035, 84, 32}, {0, 0, 0}, 17, 226, 84, 16, -1, 2, 16, 0, "frame"},
    {"COptionMenu", "singleBankMenu", {10036, 190, 48}, {0, 0, 0}, 18, 242, 190, 24, 19, 0, -1, 0, "frame"},
    {"CMovieMap", "singlePatchLabel", {10037, 88, 32}, {0, 0, 0}, 17, 270, 88, 16, -1, 2, 16, 0, "frame"},
    {"COptionMenu", "singlePatchMenu", {10038, 190, 48}, {0, 0, 0}, 18, 286, 190, 24, 20, 0, -1, 0, "frame"},
    {"CPushButton", "refreshButton", {10032, 192, 60}, {0, 0, 0}, 17, 319, 192, 20, 17, 0, -1, 0, "frame"},
    {"CMovieMap", "connectedToLabel", {10039, 92, 32}, {0, 0, 0}, 17, 361, 92, 16, -1, 2, 16, 0, "frame"},
    {"CQuorvinServerMenu", "connectedToMenu", {10016, 190, 24}, {0, 0, 0}, 18, 377, 190, 24, 8, 0, -1, 0, "frame"},
    {"CMovieMap", "latencyLabel", {10040, 57, 32}, {0, 0, 0}, 17, 405, 57, 16, -1, 2, 16, 0, "frame"},
    {"COptionMenu", "latencyMenu", {10041, 190, 48}, {0, 0, 0}, 18, 421, 190, 24, 9, 0, -1, 0, "frame"},
    {"CMovieMap", "bufferSizeMismatchLabel", {10042, 109, 26}, {0, 0, 0}, 97, 455, 109, 13, -1, 2, 13, 0, "frame"},
    {"CMovieMap", "sampleRateMismatchLabel", {10043, 109, 26}, {0, 0, 0}, 97, 474, 109, 13, -1, 2, 13, 0, "frame"},
    {"CMovieMap", "audioDropoutsLabel", {10044, 109, 26}, {0, 0, 0}, 97, 493, 109, 13, -1, 2, 13, 0, "frame"},
    {"CMovieMap", "led1", {10007, 20, 60}, {0, 0, 0}, 206, 451, 20, 20, -1, 3, 20, 0, "frame"},
    {"CMovieMap", "led2", {10008, 20, 60}, {0, 0, 0}, 206, 471, 20, 20, -1, 3, 20, 0, "frame"},
    {"CMovieMap", "led3", {10009, 20, 60}, {0, 0, 0}, 206, 491, 20, 20, -1, 3, 20, 0, "frame"},
    {"CHotSpotButton", "audioDropoutsButton", {0, 0, 0}, {0, 0, 0}, 207, 490, 20, 20, 5, 0, -1, 0, "frame"},
    {"CMovieMap", "sendMidiTo", {10002, 274, 72}, {0, 0, 0}, 344, 33, 274, 24, -1, 3, 24, 0, "frame"},
    {"CHotSpotButton", "channelMenuButton", {0, 0, 0}, {0, 0, 0}, 441, 36, 174, 19, 3, 0, -1, 0, "addressPelorinOn"},
    {"CMenuMap", "channelMenu", {10012, 176, 385}, {10013, 176, 385}, 440, 56, 176, 385, 4, 20, -1, 20, "frame"},
    {"CMovieMap", "audioIconIn", {10010, 47, 45}, {0, 0, 0}, 281, 48, 47, 15, -1, 3, 15, 0, "frame"},
    {"CMovieMap", "midiDestination", {10003, 170, 294}, {0, 0, 0}, 442, 38, 170, 14, -1, 21, 14, 0, "frame"},
    {"CMovieMap", "toControl", {10030, 410, 352}, {0, 0, 0}, 280, 63, 410, 44, -1, 8, 44, 0, "frame"},
    {"CMovieMap", "sourceFx", {10031, 170, 70}, {0, 0, 0}, 442, 70, 170, 14, -1, 5, 14, 0, "frame"},
    {"CHotSpotButton", "routingMenuButton", {0, 0, 0}, {0, 0, 0}, 441, 68, 174, 19, 0, 0, -1, 0, "addressPelorinOn"},
    {"CMenuMap", "routingMenu", {10014, 176, 96}, {10015, 176, 96}, 440, 88, 176, 96, 1, 5, -1, 5, "frame"},
    {"CMenuMap", "routingMenu2", {10017, 176, 77}, {10018, 176, 77}, 440, 88, 176, 77, 1, 4, -1, 4, "frame"},
    {"CMovieMap", "leftSide", {10024, 52, 3072}, {0, 0, 0}, 228, 12, 52, 512, 10, 6, 512, 5, "frame"},
    {"CMovieMap", "topLeft", {10025, 216, 1221}, {0, 0, 0}, 280, 107, 216, 111, 6, 11, 111, 5, "frame"},
    {"CMovieMap", "topMid", {10026, 27, 2220}, {0, 0, 0}, 496, 107, 27, 111, -1, 20, 111, 0, "frame"},
    {"CMovieMap", "topRight", {10027, 167, 333}, {0, 0, 0}, 523, 107, 167, 111, -1, 3, 111, 0, "frame"},
    {"CHotSpotButton", "topRightButton", {0, 0, 0}, {0, 0, 0}, 536, 112, 153, 57, 11, 0, -1, 0, "frame"},
    {"CMovieMap", "bottom", {10028, 410, 7760}, {0, 0, 0}, 280, 218, 410, 194, 12, 40, 194, 19, "frame"},
    {"CMovieMap", "audio", {10029, 410, 580}, {0, 0, 0}, 280, 412, 410, 29, 13, 20, 29, 19, "frame"},
    {"CMovieMap", "receiveAudioFrom", {10004, 286, 48}, {0, 0, 0}, 338, 447, 286, 24, -1, 2, 24, 0, "frame"},
    {"CMovieMap", "sendReceiveAudio", {10011, 339, 72}, {0, 0, 0}, 309, 447, 339, 24, -1, 3, 24, 0, "frame"},
    {"CMovieMap", "audioChannel", {10005, 142, 280}, {0, 0, 0}, 477, 452, 142, 14, -1, 20, 14, 0, "frame"},
    {"CMovieMap", "audioChannelFx", {10005, 142, 280}, {0, 0, 0}, 501, 452, 142, 14, -1, 20, 14, 0, "frame"},
    {"CMovieMap", "enableAudio", {10006, 121, 90}, {0, 0, 0}, 425, 477, 121, 30, 14, 3, 30, 1, "frame"},
    {"CHotSpotButton", "enableAudioButton", {0, 0, 0}, {0, 0, 0}, 427, 479, 117, 26, 14, 0, -1, 0, "frame"},
    {"CHotSpotButton", "logoButton", {0, 0, 0}, {0, 0, 0}, 17, 24, 191, 46, 7, 0, -1, 0, "frame"},
    {"CViewContainer", "aboutBox", {10045, 550, 290}, {0, 0, 0}, 100, 100, 550, 290, -1, 0, -1, 0, "frame"},
    {"CHotSpotButton", "aboutBoxButton", {0, 0, 0}, {0, 0, 0}, 0, 0, 550, 290, 21, 0, -1, 0, "aboutBoxButton"},
    {"CTextEdit", "aboutBoxVersion", {10046, 300, 20}, {0, 0, 0}, 125, 177, 300, 20, -1, 0, -1, 0, "aboutBoxButton"},
    {"CViewContainer", "manualIP", {10047, 220, 106}, {0, 0, 0}, 265, 214, 220, 106, -1, 0, -1, 0, "frame"},
    {"CPushButton", "manualIPCancelButton", {10048, 68, 40}, {0, 0, 0}, 66, 77, 68, 20, 22, 0, -1, 0, "manualIP"},
    {"CPushButton", "manualIPOKButton", {10049, 68, 40}, {0, 0, 0}, 142, 77, 68, 20, 23, 0, -1, 0, "manualIP"},
    {"CTextEdit", "manualIPTextEdit", {0, 0, 0}, {0, 0, 0}, 29, 39, 164, 15, -1, 0, -1, 0, "manualIP"},
};

// The spots keep the order of the pairs, which matters because the hot spot test compares by index
// and not by value.
std::vector<ViewHotSpot> Column(int left, int width, int height,
                                const std::vector<std::pair<int, int>>& topsAndValues) {
  std::vector<ViewHotSpot> spots;
  for (auto [top, value] : topsAndValues) spots.push_back({left, top, width, height, value});
  return spots;
}

// The strips of "bottom" and "audio": one per routing, the same lefts and widths.
std::vector<ViewHotSpot> Strips(int top, int height) {
  std::vector<ViewHotSpot> spots;
  int left = 0;
  // The strips touch without gaps, since each left is the sum of the widths before it. Value 0
  // takes 28, values 1 to 14 take 280 together, and 15 to 18 take 23, 22, 23 and 34. Value 15 thus
  // starts at 308, value 18 at 376, and the last strip ends at 410, the width of both views.
  for (int value = 0; value < 19; ++value) {
    const int width = value == 0 ? 28 : value <= 14 ? 20 : value == 16 ? 22 : value == 18 ? 34 : 23;
    spots.push_back({left, top, width, height, value});
    left += width;
  }
  return spots;
}

// A name not listed here gets an empty list, so the test then demands a row with no hot spots at
// all.
std::vector<ViewHotSpot> ExpectedHotSpots(const std::string& name) {
  if (name == "channelMenu") {
    std::vector<std::pair<int, int>> tops;
    // Entries are 18 high and 19 apart, so value 0 sits at 22 and value 15 at 307.
    for (int v = 0; v < 16; ++v) tops.push_back({22 + 19 * v, v});
    // Value 16 starts at 328, 21 below value 15 and not 19, so the formula above cannot simply run
    // on. Value 19 is the topmost entry on screen but the last in the table's order.
    tops.insert(tops.end(), {{328, 16}, {347, 17}, {366, 18}, {1, 19}});
    return Column(1, 174, 18, tops);
  }
  if (name == "routingMenu") return Column(1, 174, 18, {{1, 0}, {20, 1}, {39, 2}, {58, 3}, {77, 4}});
  // This is the same column as "routingMenu" without value 4; the view is 77 high instead of 96,
  // one step of 19 less.
  if (name == "routingMenu2") return Column(1, 174, 18, {{1, 0}, {20, 1}, {39, 2}, {58, 3}});
  if (name == "leftSide")
    return {
        {12, 104, 40, 27, 0}, {12, 131, 40, 23, 1}, {12, 154, 40, 22, 2}, {12, 176, 40, 33, 3}, {12, 209, 40, 189, 4}};
  if (name == "topLeft")
    return {{8, 9, 208, 29, 0}, {8, 38, 208, 26, 1}, {8, 64, 208, 22, 2}, {8, 86, 208, 26, 3}, {8, 112, 396, 191, 4}};
  if (name == "bottom") return Strips(5, 194);
  if (name == "audio") return Strips(0, 29);
  if (name == "enableAudio") return {{219, 587, 117, 26, 0}};
  return {};
}

// The w x h block of the module's bitmap at `at`, drawn alone into a context.
quorvintest::Pixels Drawn(CBitmap* bitmap, CPoint at, int w, int h) {
  // The context is exactly as large as the block, so nothing but the bitmap's own pixels is read
  // back.
  auto* context = new COffscreenContext(static_cast<CFrame*>(nullptr), w, h, kColorBlack);
  CRect block(0, 0, w, h);
  // The rectangle is the target and `at` the offset into the bitmap, so a y of image * imageHeight
  // picks one image of the stack.
  bitmap->draw(context, block, at);
  // The pixels have to be read before forget() gives up the context.
  quorvintest::Pixels drawn = quorvintest::ContextBlock(context, CPoint(0, 0), w, h);
  context->forget();
  return drawn;
}

// Whether two w x h blocks of pictures hold the same pixels.
bool Same(const quorvintest::Pixels& a, int ax, int ay, const quorvintest::Pixels& b, int bx, int by, int w, int h) {
  return quorvintest::ShowsBlock(a, ax, ay, b, bx, by, w, h);
}

// The result points into the table itself; null means that no row has the name.
const ViewDescription* Row(const std::string& name) {
  for (const ViewDescription& row : kViewDescriptions)
    if (name == row.viewName) return &row;
  return nullptr;
}

TEST(ViewTableTest, RowsAsLaidOut) {
  // This has to be fatal: the loop counts the table's rows and would run past the end of kExpected
  // if that were shorter.
  ASSERT_EQ(std::size(kExpected), static_cast<std::size_t>(kNumViewDescriptions));
  for (int i = 0; i < kNumViewDescriptions; ++i) {
    const ViewDescription& row = kViewDescriptions[i];
    const ExpectedRow& e = kExpected[i];
    // The trace carries the expected name, so a row that was moved or renamed is reported under
    // the name that belongs at this position.
    SCOPED_TRACE("row " + std::to_string(i) + " " + e.viewName);
    EXPECT_STREQ(row.className, e.className);
    EXPECT_STREQ(row.viewName, e.viewName);
    EXPECT_EQ(row.bitmapId, e.bitmap.id);
    EXPECT_EQ(row.secondBitmapId, e.second.id);
    EXPECT_EQ(row.left, e.left);
    EXPECT_EQ(row.top, e.top);
    EXPECT_EQ(row.width, e.width);
    EXPECT_EQ(row.height, e.height);
    EXPECT_EQ(row.tag, e.tag);
    EXPECT_EQ(row.subImages, e.subImages);
    EXPECT_EQ(row.imageHeight, e.imageHeight);
    // No row shifts its picture, so the offsets are checked against 0 here and have no field in
    // ExpectedRow.
    EXPECT_EQ(row.offsetX, 0);
    EXPECT_EQ(row.offsetY, 0);
    EXPECT_EQ(row.hotSpotCount, e.hotSpotCount);
    EXPECT_STREQ(row.parentName, e.parentName);
  }
  // A set drops duplicates, so its size equals the row count only if no two names match. Lookups
  // by name, here and in the factory, could otherwise reach only one of the two rows.
  std::set<std::string> names;
  for (const ViewDescription& row : kViewDescriptions) names.insert(row.viewName);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kNumViewDescriptions)) << "view names are unique";
}

TEST(ViewTableTest, HotSpots) {
  for (const ViewDescription& row : kViewDescriptions) {
    SCOPED_TRACE(row.viewName);
    const std::vector<ViewHotSpot> expected = ExpectedHotSpots(row.viewName);
    // The count is asserted first because `expected` is indexed by the row's own count below.
    ASSERT_EQ(row.hotSpotCount, static_cast<int>(expected.size()));
    for (int i = 0; i < row.hotSpotCount; ++i) {
      const ViewHotSpot& s = row.hotSpots[i];
      const ViewHotSpot& x = expected[i];
      // Packing the five numbers into vectors makes one comparison of them, and a failure prints
      // the whole spot.
      EXPECT_EQ(std::vector<int>({s.left, s.top, s.width, s.height, s.value}),
                std::vector<int>({x.left, x.top, x.width, x.height, x.value}))
          << "hot spot " << i;
    }
    // Slots past the count must have a width of 0, so a spot added to a row without raising its
    // count is caught here.
    for (int i = row.hotSpotCount; i < kMaxHotSpots; ++i) EXPECT_EQ(row.hotSpots[i].width, 0) << "unused " << i;
  }
}

// Every bitmap a row names is in the module at its size, as the build drew it, with its
// images stacked from the top; each image differs from the others, and a highlight picture
// lights each hot spot's entry, so a view's image can be told by its pixels alone.
TEST(ViewTableTest, ArtworkMatchesTheRows) {
  for (int i = 0; i < kNumViewDescriptions; ++i) {
    const ViewDescription& row = kViewDescriptions[i];
    const ExpectedRow& e = kExpected[i];
    SCOPED_TRACE(row.viewName);
    // Ids and sizes come from the expected table, so the module is measured against the layout and
    // not against whatever the row says.
    for (const BitmapSize& size : {e.bitmap, e.second}) {
      if (size.id == 0) continue;
      CBitmap* bitmap = ViewFactoryGetBitmap(size.id);
      ASSERT_NE(bitmap, nullptr);
      // A pointer alone proves nothing, because the factory also returns an object for a resource
      // it cannot find.
      ASSERT_TRUE(bitmap->isLoaded()) << size.id;
      EXPECT_EQ(bitmap->getWidth(), size.width);
      EXPECT_EQ(bitmap->getHeight(), size.height);
      // Rows with an image height of -1 fall back on the view's height: "launchButton" is 20 high
      // with a bitmap of 40, which gives 2 images, although the row itself states no count.
      const int imageHeight = row.imageHeight > 0 ? row.imageHeight : row.height;
      const int images = size.height / imageHeight;
      // The division above rounds down, so a bitmap that ends in part of an image is caught only
      // by this remainder.
      EXPECT_EQ(size.height % imageHeight, 0);
      const quorvintest::Pixels file = quorvintest::ViewPicture(size.id);
      // Both sizes are asserted before any block is compared, so the blocks below stay inside the
      // picture.
      ASSERT_EQ(file.width, size.width) << size.id;
      ASSERT_EQ(file.height, size.height) << size.id;
      const int w = std::min(row.width, size.width);
      // The module holds the file: its first and last images as drawn (the others are
      // told apart below).
      for (int image : {0, images - 1})
        EXPECT_TRUE(Same(Drawn(bitmap, CPoint(0, image * imageHeight), w, imageHeight), 0, 0, file, 0,
                         image * imageHeight, w, imageHeight))
            << size.id << " image " << image << " as drawn";
      // Each image is compared with those before it, so every pair is met once: the 21 images of
      // "midiDestination" take 210 comparisons, and a bitmap with a single image takes none.
      for (int image = 0; image < images; ++image) {
        for (int other = 0; other < image; ++other)
          EXPECT_FALSE(Same(file, 0, other * imageHeight, file, 0, image * imageHeight, size.width, imageHeight))
              << size.id << " images " << other << " and " << image << " look the same";
      }
    }
    // Only the bitmap menus have a second picture; the checks below compare it with the first,
    // entry by entry.
    if (row.secondBitmapId == 0) continue;
    const quorvintest::Pixels plain = quorvintest::ViewPicture(row.bitmapId);
    const quorvintest::Pixels lit = quorvintest::ViewPicture(row.secondBitmapId);
    for (int s = 0; s < row.hotSpotCount; ++s) {
      const ViewHotSpot& a = row.hotSpots[s];
      // If an entry looked the same in both pictures, nobody could tell from the pixels whether it
      // is the current one.
      EXPECT_FALSE(Same(plain, a.left, a.top, lit, a.left, a.top, a.width, a.height)) << "hot spot " << s << " unlit";
      for (int t = 0; t < s; ++t) {
        const ViewHotSpot& b = row.hotSpots[t];
        // The size of spot `a` serves for both blocks, which fits because all entries of one menu
        // are equally large.
        EXPECT_FALSE(Same(lit, b.left, b.top, lit, a.left, a.top, a.width, a.height))
            << "hot spots " << t << " and " << s << " look the same";
      }
    }
  }
  // Stored although no row names them.
  for (int id : {10019, 10021}) {
    CBitmap* bitmap = ViewFactoryGetBitmap(id);
    // Both conditions are fatal, as the size checks that follow use the pointer.
    ASSERT_TRUE(bitmap && bitmap->isLoaded()) << id;
    EXPECT_EQ(bitmap->getWidth(), 190);
    EXPECT_EQ(bitmap->getHeight(), 24);
  }
}

// The views a build's editor creates after the frame, in order.
std::vector<std::string> EditorViews(const QuorvinBuildTraits& build) {
  std::vector<std::string> views;
  // The builds share one ordered list of names, and each leaves out the name its traits give.
  // Converting to std::string makes this a comparison of text and not of pointers.
  for (const char* name : kEditorViewNames)
    if (std::string(name) != build.editorViewLeftOut) views.push_back(name);
  return views;
}

TEST(ViewTableTest, EachBuildAsksForItsRows) {
  // The effect: every row but the frame (made first), "routingMenu", "sendReceiveAudio" and
  // "audioChannelFx".
  const std::vector<std::string> effect = EditorViews(kEffectBuild);
  // A multiset ignores order but keeps duplicates, so a view that the editor creates twice fails
  // the comparison just as a missing one does.
  std::multiset<std::string> expected;
  for (const ViewDescription& row : kViewDescriptions) expected.insert(row.viewName);
  for (const char* unused : {"frame", "routingMenu", "sendReceiveAudio", "audioChannelFx"})
    expected.erase(expected.find(unused));
  EXPECT_EQ(std::multiset<std::string>(effect.begin(), effect.end()), expected);

  // The instrument: no "audioIconIn", and "routingMenu" right after its button.
  std::vector<std::string> instrument = effect;
  // From here on order counts, because the instrument's list is compared as a vector. It is
  // derived from the effect's list, so a change in the shared order carries over to both.
  instrument.erase(std::find(instrument.begin(), instrument.end(), "audioIconIn"));
  // The +1 places the new name behind the button and not before it. "routingMenu2" stays in the
  // list, so the instrument asks for both menus.
  instrument.insert(std::find(instrument.begin(), instrument.end(), "routingMenuButton") + 1, "routingMenu");
  EXPECT_EQ(EditorViews(kInstrumentBuild), instrument);
  // The factory returns null for a name without a row, so a misspelt entry in the editor's list is
  // caught here.
  for (const std::string& name : instrument) EXPECT_NE(Row(name), nullptr) << name;
}

}  // namespace
