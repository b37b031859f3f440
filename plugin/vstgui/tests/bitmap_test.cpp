/*
 * Checks bitmap loading, plain and transparent copies, blending and reference counting by drawing
 * into small off-screen contexts and reading pixels back. Which drawing path a bitmap takes
 * depends on the entry points stored in the shared imageLibrary(), so the tests set or clear those
 * before they draw. Contexts and bitmaps are released by hand with forget(), and two tests compare
 * live GDI object counts to prove that nothing stays behind.
 */
#include <gtest/gtest.h>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"
#include "vstgui/ImageLibrary.h"
#include "win/gdi.h"
#include "win/testing/gdi.h"

using namespace VSTGUI;

namespace {

// An off-screen context of the given size in one colour: the target of every draw here.
COffscreenContext* target(std::int32_t w, std::int32_t h, CColor colour = kColorBlue) {
  // The caller has to end the context with forget().
  return new COffscreenContext(static_cast<CFrame*>(nullptr), w, h, colour);
}

// A 6 x 4 picture: white where it should be left out, other colours elsewhere.
CBitmap* patternBitmap() {
  auto* bitmap = new CBitmap(static_cast<CFrame*>(nullptr), 6, 4);
  // Drawing into a bitmap needs an existing context to start from; its size does not matter here,
  // so one pixel is enough.
  auto* base = target(1, 1);
  auto* into = new COffscreenContext(base, bitmap, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      // White falls on (0, 0), (3, 0), (2, 1) and so on. The point (1, 0) becomes 40, 100, 0,
      // which the transparency test looks for.
      CColor c = (x + y) % 3 == 0
                     ? kColorWhite
                     : CColor{static_cast<std::uint8_t>(40 * x), 100, static_cast<std::uint8_t>(50 * y), 255};
      into->drawPoint(CPoint(x, y), c);
    }
  into->forget();
  base->forget();
  return bitmap;
}

struct Marker {
  int red, green, blue;
};

Marker markerAt(CDrawContext* context, int x, int y) {
  CColor c = context->getPoint(CPoint(x, y));
  return Marker{c.red, c.green, c.blue};
}

class BitmapTest : public ::testing::Test {
 protected:
  // The library is shared by the whole process, so an entry point or system version set by one
  // test would otherwise change the drawing path of the next.
  void TearDown() override { imageLibrary() = ImageLibrary{}; }
};

}  // namespace

TEST_F(BitmapTest, LoadsFromTheModuleByTheLow16BitsOfTheId) {
  // The extra bit lies just above the low 16, so the id still means 10028.
  auto* bitmap = new CBitmap(0x10000 | 10028);
  ASSERT_TRUE(bitmap->isLoaded());
  EXPECT_EQ(bitmap->getWidth(), 41);
  EXPECT_EQ(bitmap->getHeight(), 60);
  auto* t = target(41, 60);
  CRect all(0, 0, 41, 60);
  bitmap->draw(t, all);
  // Each stacked image carries its marker: red = id - 10000, green = index, blue = 0xA5.
  for (int image = 0; image < 3; ++image) {
    // The images are 20 pixels high, so the markers are read at y 2, 22 and 42.
    Marker m = markerAt(t, 2, image * 20 + 2);
    EXPECT_EQ(m.red, 28);
    EXPECT_EQ(m.green, image);
    EXPECT_EQ(m.blue, 0xA5);
  }
  t->forget();

  // Hot spots carry their own marker with the hot spot's value.
  auto* spots = new CBitmap(10013);
  auto* s = target(30, 20);
  CRect area(0, 0, 30, 20);
  spots->draw(s, area);
  EXPECT_EQ(markerAt(s, 12, 6).green, 7);
  EXPECT_EQ(markerAt(s, 2, 2).green, 0);
  s->forget();
  spots->forget();

  // Missing: empty, and drawing does nothing. From a path: always empty.
  auto* missing = new CBitmap(4242);
  EXPECT_FALSE(missing->isLoaded());
  EXPECT_EQ(missing->getWidth(), 0);
  auto* u = target(4, 4);
  CRect r(0, 0, 4, 4);
  missing->draw(u, r);
  missing->drawTransparent(u, r);
  EXPECT_EQ(u->getPoint(CPoint(2, 2)), kColorBlue);
  u->forget();
  missing->forget();
  // This bitmap held a picture until now, so the checks also show that a failed load from a path
  // drops the old one.
  EXPECT_FALSE(bitmap->loadFromPath("/tmp/x.bmp"));
  EXPECT_FALSE(bitmap->isLoaded());
  EXPECT_EQ(bitmap->getHeight(), 0);
  bitmap->forget();
}

TEST_F(BitmapTest, DrawNeverStretches) {
  auto* bitmap = new CBitmap(10028);
  auto* source = target(41, 60);
  CRect all(0, 0, 41, 60);
  bitmap->draw(source, all);
  auto* t = target(30, 30, kColorWhite);
  // With this offset the pixel (0, 0) of dest lands on (3, 4) of the context, while the picture is
  // read from (5, 5).
  t->offset = CPoint(3, 4);
  CRect dest(0, 0, 10, 10);
  bitmap->draw(t, dest, CPoint(5, 5));
  // Back to zero before reading, so that the points below count from the context's corner.
  t->offset = CPoint(0, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(t->getPoint(CPoint(3 + x, 4 + y)), source->getPoint(CPoint(5 + x, 5 + y))) << x << "," << y;
  // The first pixel diagonally past the 10 x 10 block: the picture is larger than dest, yet
  // nothing may spill over.
  EXPECT_EQ(t->getPoint(CPoint(13, 14)), kColorWhite);
  t->forget();
  source->forget();
  bitmap->forget();
}

TEST_F(BitmapTest, TheThreeTransparentPathsGiveTheSamePicture) {
  // Taken before anything is created, so the comparison at the end holds only if each object made
  // in between has been released.
  long baseline = win::gdi_testing::LiveObjects();
  CBitmap* bitmap = patternBitmap();
  // Leaves a border of one pixel inside the 8 x 6 targets, which the snapshots include, so
  // painting outside dest would show up as well.
  CRect dest(1, 1, 7, 5);
  std::vector<std::vector<CColor>> pictures;
  auto snapshot = [&](CDrawContext* t) {
    std::vector<CColor> px;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) px.push_back(t->getPoint(CPoint(x, y)));
    pictures.push_back(px);
  };
  // 1: the library's transparent copy; the key ignores the colour's alpha.
  imageLibrary().transparentBlt = &win::TransparentBlt;
  bitmap->setTransparentColor(CColor{255, 255, 255, 77});
  auto* a = target(8, 6);
  bitmap->drawTransparent(a, dest);
  snapshot(a);
  EXPECT_EQ(a->getPoint(CPoint(1, 1)), kColorBlue);  // (0, 0) of the picture is white
  EXPECT_EQ(a->getPoint(CPoint(2, 1)), (CColor{40, 100, 0, 255}));
  // 2: the fallback without the library.
  imageLibrary().transparentBlt = nullptr;
  auto* b = target(8, 6);
  bitmap->drawTransparent(b, dest);
  snapshot(b);
  // 3: a mask taken from a context that shows the picture.
  auto* shown = target(6, 4);
  CRect whole(0, 0, 6, 4);
  bitmap->draw(shown, whole);
  // The mask is set on the bitmap itself, so this case has to follow the two that work by colour
  // alone. The picture must already be in the context the mask is taken from.
  bitmap->setTransparencyMask(shown, CPoint(0, 0));
  auto* c = target(8, 6);
  bitmap->drawTransparent(c, dest);
  snapshot(c);
  EXPECT_EQ(pictures[0], pictures[1]);
  EXPECT_EQ(pictures[0], pictures[2]);
  // The fallback leaves the target's colours as they were.
  EXPECT_EQ(win::GetBkColor(b->getSystemContext()), MakeColorRef(kColorBlue));
  for (CDrawContext* t : {static_cast<CDrawContext*>(a), static_cast<CDrawContext*>(b), static_cast<CDrawContext*>(c),
                          static_cast<CDrawContext*>(shown)})
    t->forget();
  bitmap->forget();
  EXPECT_EQ(win::gdi_testing::LiveObjects(), baseline);
}

TEST_F(BitmapTest, AlphaBlendWithConstantOpacity) {
  auto* red = new CBitmap(static_cast<CFrame*>(nullptr), 4, 4);
  {
    auto* base = target(1, 1);
    auto* into = new COffscreenContext(base, red, true);
    into->setFillColor(kColorRed);
    into->drawRect(CRect(0, 0, 4, 4), kDrawFilled);
    into->forget();
    base->forget();
  }
  CRect dest(0, 0, 4, 4);
  // Without the library's entry point nothing is drawn.
  auto* none = target(4, 4);
  red->drawAlphaBlend(none, dest, CPoint(0, 0), 128);
  EXPECT_EQ(none->getPoint(CPoint(1, 1)), kColorBlue);
  none->forget();

  imageLibrary().alphaBlend = &win::AlphaBlend;
  std::vector<CColor> results;
  for (bool windows98 : {false, true}) {
    // Platform 1 with version 4.10 is how Windows 98 reports itself. Both systems have to end in
    // the same blend.
    imageLibrary().osVersion = windows98 ? OsVersionInfo{1, 4, 10} : OsVersionInfo{};
    ASSERT_EQ(imageLibrary().isWindows98(), windows98);
    auto* t = target(4, 4);
    red->drawAlphaBlend(t, dest, CPoint(0, 0), 128);
    CColor c = t->getPoint(CPoint(2, 2));
    // Red at opacity 128 over blue gives 255 * 128 / 255 = 128 red and leaves 127 blue; the
    // tolerance of 1 allows for rounding.
    EXPECT_NEAR(c.red, 128, 1);
    EXPECT_NEAR(c.blue, 127, 1);
    EXPECT_EQ(c.green, 0);
    results.push_back(c);
    t->forget();
  }
  EXPECT_EQ(results[0], results[1]);
  red->forget();
}

TEST_F(BitmapTest, SharedBitmapsLiveUntilTheLastReference) {
  // Counted relative to the start, because other bitmaps may be alive already.
  long bitmaps = win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Bitmap).live;
  auto* bitmap = new CBitmap(10028);
  bitmap->remember();
  // Creation and remember() make two references, so this call leaves one and the GDI bitmap has to
  // survive it.
  bitmap->forget();
  EXPECT_EQ(win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Bitmap).live, bitmaps + 1);
  bitmap->forget();
  EXPECT_EQ(win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Bitmap).live, bitmaps);
}
