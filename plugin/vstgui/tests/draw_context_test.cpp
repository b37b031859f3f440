/*
 * Draws through CDrawContext and COffscreenContext into small in-memory bitmaps and reads the
 * pixels back to check edges, clipping, colours, modes and text. A drawing context is set up on a
 * surface that was created before it and is destroyed after it, so the context can put back the
 * objects it selected while the device context still exists. The paper grey is never used for
 * drawing, so a pixel that still has it was not touched. Bounding boxes are half open, with right
 * and bottom one past the last pixel, which lets them be compared directly with the rectangles
 * passed to the drawing calls. Object and font counts catch leaks and needless creation that
 * pixels cannot show.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/COffscreenContext.h"
#include "win/gdi.h"
#include "win/testing/gdi.h"

using namespace VSTGUI;

namespace {

constexpr CColor kSurfacePaper{200, 200, 200, 255};

// A memory context on a colour bitmap, the kind every drawing context of the toolkit
// ends up on, filled with kSurfacePaper.
class PaperSurface {
 public:
  explicit PaperSurface(int width = 40, int height = 40) {
    win::HDC screen = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    dc = win::CreateCompatibleDC(screen);
    // The bitmap is made to match the screen context, not the new memory context: that one starts
    // with a monochrome bitmap, and a match for it would hold no colours.
    bitmap = win::CreateCompatibleBitmap(screen, width, height);
    win::DeleteDC(screen);
    old = win::SelectObject(dc, bitmap);
    win::HBRUSH brush = win::CreateSolidBrush(MakeColorRef(kSurfacePaper));
    win::RECT all{0, 0, width, height};
    win::FillRect(dc, &all, brush);
    // The brush was handed to FillRect and never selected, so it can be deleted at once.
    win::DeleteObject(brush);
  }
  ~PaperSurface() {
    // GDI does not delete a bitmap that is selected into a device context, so the old one goes
    // back in first.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(bitmap);
  }
  win::COLORREF at(int x, int y) const { return win::GetPixel(dc, x, y); }
  bool is(int x, int y, CColor c) const { return at(x, y) == MakeColorRef(c); }
  // Gives the smallest box around all pixels of one colour. The box starts inside out, so the
  // first match sets all four sides: a single pixel at (3, 4) gives (3, 4, 4, 5). With no match it
  // stays (w, h, -1, -1), which equals no real rectangle and fails the comparison.
  CRect bounds(CColor c, int w, int h) const {
    CRect box(w, h, -1, -1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (is(x, y, c)) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
  }
  win::HDC dc;
  win::HBITMAP bitmap;
  win::HGDIOBJ old;
};

}  // namespace

TEST(DrawContext, ConstructionDefaultsAndDestructionPutObjectsBack) {
  long baseline = win::gdi_testing::LiveObjects();
  PaperSurface s;
  // Counted after the surface exists, so the comparison at the end covers only what the context
  // itself creates.
  long withSurface = win::gdi_testing::LiveObjects();
  win::HGDIOBJ pen = win::GetCurrentObject(s.dc, win::OBJ_PEN);
  auto* context = new CDrawContext(nullptr, s.dc, nullptr);
  EXPECT_EQ(context->getFrameColor(), kColorWhite);
  EXPECT_EQ(context->getFillColor(), kColorBlack);
  EXPECT_EQ(context->getFontColor(), kColorWhite);
  EXPECT_EQ(context->getLineStyle(), kLineSolid);
  EXPECT_EQ(context->getLineWidth(), 1);
  EXPECT_EQ(context->getDrawMode(), kCopyMode);
  EXPECT_EQ(context->getFont(), kFontSystem);
  EXPECT_EQ(context->getFontSize(), 12);
  EXPECT_EQ(win::GetBkMode(s.dc), win::TRANSPARENT);
  CRect clip;
  // Without a clip the context reports a fixed 1000 by 1000 area, whatever the size of the
  // surface, here 40 by 40.
  EXPECT_EQ(context->getClipRect(clip), CRect(0, 0, 1000, 1000));
  EXPECT_NE(win::GetCurrentObject(s.dc, win::OBJ_PEN), pen);
  // This drops the only reference, so the context is destroyed here and the checks below see the
  // state it leaves behind.
  context->forget();
  // A given device context is never released; its objects are back and nothing leaks.
  EXPECT_EQ(win::GetCurrentObject(s.dc, win::OBJ_PEN), pen);
  EXPECT_EQ(win::gdi_testing::LiveObjects(), withSurface);
  EXPECT_EQ(win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Pen).refused, 0);
  (void)baseline;
}

TEST(DrawContext, RectanglesLeaveOrTakeTheOuterPixels) {
  PaperSurface s;
  CDrawContext c(nullptr, s.dc);
  c.setFillColor(kColorRed);
  // fillRect leaves out the left column and top row, so that a frame around the same rectangle
  // stays visible: 0 to 10 fills pixels 1 to 9.
  c.fillRect(CRect(0, 0, 10, 10));
  EXPECT_EQ(s.bounds(kColorRed, 40, 40), CRect(1, 1, 10, 10));
  EXPECT_TRUE(s.is(0, 5, kSurfacePaper));
  EXPECT_TRUE(s.is(5, 0, kSurfacePaper));

  c.setFrameColor(kColorBlue);
  // The stroke lies wholly inside the rectangle: for 20 to 30 the edges fall on pixels 20 and 29.
  c.drawRect(CRect(20, 20, 30, 30), kDrawStroked);
  EXPECT_EQ(s.bounds(kColorBlue, 40, 40), CRect(20, 20, 30, 30));
  EXPECT_TRUE(s.is(25, 20, kColorBlue));
  EXPECT_TRUE(s.is(25, 29, kColorBlue));
  EXPECT_TRUE(s.is(20, 25, kColorBlue));
  EXPECT_TRUE(s.is(29, 25, kColorBlue));
  EXPECT_TRUE(s.is(25, 25, kSurfacePaper));

  // The offset moves everything.
  c.offset = CPoint(5, 5);
  c.setFillColor(kColorGreen);
  // Shifted by (5, 5) this is (5, 30, 10, 35). Unlike fillRect, a filled drawRect covers the left
  // column and top row as well.
  c.drawRect(CRect(0, 25, 5, 30), kDrawFilled);
  EXPECT_EQ(s.bounds(kColorGreen, 40, 40), CRect(5, 30, 10, 35));
}

TEST(DrawContext, ClipKeepsTheOffsetAndLimitsDrawing) {
  PaperSurface s;
  CDrawContext c(nullptr, s.dc);
  c.offset = CPoint(10, 0);
  // The clip is given relative to the offset, so 0 to 5 limits drawing to device pixels 10 to 14,
  // while getClipRect takes the offset off again and returns 0 to 5.
  c.setClipRect(CRect(0, 0, 5, 40));
  CRect clip;
  EXPECT_EQ(c.getClipRect(clip), CRect(0, 0, 5, 40));
  c.setFillColor(kColorRed);
  // With the offset this spans 0 to 40, the whole surface, so only the clip can narrow the result.
  c.drawRect(CRect(-10, 0, 30, 40), kDrawFilled);
  // The region is removed behind the context's back because GetPixel returns an invalid colour
  // outside the clip, which would hide any paint that had got past it.
  win::SelectClipRgn(s.dc, nullptr);
  EXPECT_EQ(s.bounds(kColorRed, 40, 40), CRect(10, 0, 15, 40));
  c.resetClipRect();
  EXPECT_EQ(c.getClipRect(clip), CRect(0, 0, 1000, 1000));
}

TEST(DrawContext, EllipsesArcsAndPolygonsKeepTheirBounds) {
  PaperSurface s(60, 60);
  CDrawContext c(nullptr, s.dc);
  c.setFillColor(kColorRed);
  c.fillEllipse(CRect(0, 0, 20, 10));
  CRect filled = s.bounds(kColorRed, 60, 60);
  // One pixel of tolerance on each side allows for the rounding of the curve, around a box that is
  // inset at the left and top as in fillRect.
  EXPECT_LE(std::abs(filled.left - 1), 1);
  EXPECT_LE(std::abs(filled.top - 1), 1);
  EXPECT_LE(std::abs(filled.right - 20), 1);
  EXPECT_LE(std::abs(filled.bottom - 10), 1);
  EXPECT_TRUE(s.is(10, 5, kColorRed));

  c.setFrameColor(kColorBlue);
  c.drawEllipse(CRect(30, 30, 50, 50));
  CRect rim = s.bounds(kColorBlue, 60, 60);
  EXPECT_EQ(rim, CRect(30, 30, 51, 51));  // the arc's bounds reach right + 1, bottom + 1
  EXPECT_TRUE(s.is(40, 40, kSurfacePaper));

  // Angles: 0 to 90 degrees is the upper right quarter.
  PaperSurface a(60, 60);
  CDrawContext ca(nullptr, a.dc);
  ca.setFrameColor(kColorBlue);
  ca.drawArc(CRect(10, 10, 50, 50), 0.f, 90.f, kDrawStroked);
  CRect quarter = a.bounds(kColorBlue, 60, 60);
  // The circle's centre is (30, 30), so the upper right quarter has no pixels much left of x = 30
  // or below y = 30. The limits leave a little room for the end points.
  EXPECT_GE(quarter.left, 29);
  EXPECT_LE(quarter.bottom, 32);

  // Polygons: filled without outline; drawn outline not closed.
  PaperSurface p(60, 60);
  CDrawContext cp(nullptr, p.dc);
  cp.setFillColor(kColorGreen);
  cp.setFrameColor(kColorBlue);
  // The slanted side runs along x + y = 50, so (15, 15) is inside. The unstroked edge is the one
  // from (10, 40) back to (10, 10), which passes through (10, 30).
  const CPoint triangle[] = {{10, 10}, {40, 10}, {10, 40}};
  cp.drawPolygon(triangle, 3, kDrawFilledAndStroked);
  EXPECT_TRUE(p.is(15, 15, kColorGreen));
  EXPECT_TRUE(p.is(20, 10, kColorBlue));
  EXPECT_TRUE(p.is(10, 30, kSurfacePaper) || p.is(10, 30, kColorGreen));  // the closing edge is not stroked
  // More than 30 points go through the allocated buffer and still draw.
  CPoint many[40];
  for (int i = 0; i < 40; ++i) many[i] = CPoint(i, 55);
  cp.polyLine(many, 40);
  // GDI lines leave out their end point, so the check is made at 38 rather than at the last point,
  // 39.
  EXPECT_TRUE(p.is(38, 55, kColorBlue));
}

TEST(DrawContext, PixelsFloodFillAndDrawModes) {
  PaperSurface s;
  CDrawContext c(nullptr, s.dc);
  // The alpha of 0 is lost on the way, since a GDI colour holds only red, green and blue, and
  // reading back gives 255.
  c.drawPoint(CPoint(3, 3), CColor{1, 2, 3, 0});
  EXPECT_EQ(c.getPoint(CPoint(3, 3)), (CColor{1, 2, 3, 255}));
  c.setFrameColor(kColorBlack);
  c.drawRect(CRect(10, 10, 20, 20));
  c.setFillColor(kColorRed);
  // The fill spreads from the middle until it meets the black outline on pixels 10 and 19, which
  // leaves 11 to 18 red.
  c.floodFill(CPoint(15, 15));
  EXPECT_EQ(s.bounds(kColorRed, 40, 40), CRect(11, 11, 19, 19));

  // Worked per channel over (0, 255, 255): red or'ed in gives (255, 255, 255). Not-xor with red
  // gives (0, 0, 0), because every channel differs, and with white it returns the old colour.
  struct Case {
    std::int32_t mode;
    CColor pen, expected;  // over (0, 255, 255)
  } cases[] = {{kCopyMode, kColorRed, kColorRed},
               {kOrMode, kColorRed, kColorWhite},
               {kXorMode, kColorWhite, CColor{0, 255, 255, 255}},  // not-xor with white changes nothing
               {kXorMode, kColorRed, kColorBlack}};
  for (const Case& k : cases) {
    PaperSurface t(10, 3);
    CDrawContext ct(nullptr, t.dc);
    ct.setFillColor(CColor{0, 255, 255, 255});
    ct.drawRect(CRect(0, 0, 10, 3), kDrawFilled);
    ct.setFrameColor(k.pen);
    ct.setDrawMode(k.mode);
    ct.moveTo(CPoint(0, 1));
    ct.lineTo(CPoint(10, 1));
    EXPECT_TRUE(t.is(4, 1, k.expected)) << "mode " << k.mode << " got " << std::hex << t.at(4, 1);
  }

  // The on-off dash leaves gaps.
  PaperSurface d(40, 3);
  CDrawContext cd(nullptr, d.dc);
  cd.setFrameColor(kColorBlue);
  cd.setLineStyle(kLineOnOffDash);
  cd.moveTo(CPoint(0, 1));
  cd.lineTo(CPoint(40, 1));
  int on = 0;
  for (int x = 0; x < 40; ++x) on += d.is(x, 1, kColorBlue);
  // A solid line would set about 40 pixels and a missing one none, so the limits accept a broken
  // line without fixing the exact dash lengths.
  EXPECT_GT(on, 10);
  EXPECT_LT(on, 30);
}

TEST(DrawContext, FontsAreCreatedOnlyWhenTheyChange) {
  PaperSurface s;
  CDrawContext c(nullptr, s.dc);
  // Only the difference from this count matters, because building the context may already have
  // created fonts.
  long fonts = win::gdi_testing::FontsCreated();
  // A size of 0 asks for the standard size. The second, identical call must keep the current font.
  c.setFont(3, 0, 0);
  c.setFont(3, 0, 0);
  EXPECT_EQ(win::gdi_testing::FontsCreated(), fonts + 1);
  c.setFont(3, 12, 0);  // 12 is the standard size of font 3
  EXPECT_EQ(win::gdi_testing::FontsCreated(), fonts + 1);
  c.setFont(9);  // unknown ids use the system font
  EXPECT_EQ(c.getFont(), kFontSystem);
  EXPECT_EQ(c.getFontSize(), 12);
  win::LOGFONT lf{};
  // Reads the description of the font really selected on the device context, not the context's own
  // record of it.
  win::GetObject(win::GetCurrentObject(s.dc, win::OBJ_FONT), sizeof(lf), &lf);
  EXPECT_EQ(lf.lfWeight, win::FW_BOLD);  // the system font is always bold
  // A negative height asks GDI for the character height rather than the height of the whole cell,
  // so size 12 becomes -12.
  EXPECT_EQ(lf.lfHeight, -12);
  c.setFont(kFontSymbol);
  win::GetObject(win::GetCurrentObject(s.dc, win::OBJ_FONT), sizeof(lf), &lf);
  EXPECT_STREQ(lf.lfFaceName, "Symbol");
  EXPECT_EQ(lf.lfPitchAndFamily, win::DEFAULT_PITCH | win::FF_DECORATIVE);
  EXPECT_EQ(lf.lfHeight, -13);
}

TEST(DrawContext, StringsAreCentredAlignedAndOpaqueOnlyInTheirCell) {
  PaperSurface s(200, 30);
  CDrawContext c(nullptr, s.dc);
  c.setFont(kFontNormal);
  c.setFontColor(kColorRed);
  std::int32_t width = c.getStringWidth("Pelorin");
  EXPECT_GT(width, 20);
  EXPECT_EQ(c.getStringWidth(nullptr), 0);

  c.drawString("Pelorin", CRect(0, 0, 200, 30), 0, kLeftText);
  CRect ink = s.bounds(kColorRed, 200, 30);
  EXPECT_GE(ink.left, 1);  // left alignment starts one pixel in
  EXPECT_LE(ink.left, 3);
  // The middle of the inked rows has to be near 15, half of the 30 pixel cell. The tolerance
  // covers letters that do not fill the height of the font evenly.
  EXPECT_LE(std::abs((ink.top + ink.bottom) / 2 - 15), 3);

  PaperSurface r(200, 30);
  CDrawContext cr(nullptr, r.dc);
  cr.setFont(kFontNormal);
  cr.setFontColor(kColorRed);
  cr.drawString("Pelorin", CRect(0, 0, 200, 30), 0, kRightText);
  EXPECT_GE(r.bounds(kColorRed, 200, 30).right, 195);
  EXPECT_LE(r.bounds(kColorRed, 200, 30).right, 200);

  // Opaque: the cell in the last fill colour, the rest untouched; absent text draws nothing
  // and leaves the background mode alone.
  PaperSurface o(200, 30);
  CDrawContext co(nullptr, o.dc);
  co.setFont(kFontNormal);
  co.setFillColor(kColorBlue);
  co.drawString("Pelorin", CRect(0, 0, 200, 30), 1, kCenterText);
  CRect cell = o.bounds(kColorBlue, 200, 30);
  // The width was measured on another surface with the same font, so the opaque background must be
  // exactly as wide as the text and not as the 200 pixel rectangle.
  EXPECT_EQ(cell.width(), width);
  EXPECT_TRUE(o.is(2, 2, kSurfacePaper));
  EXPECT_EQ(win::GetBkMode(o.dc), win::TRANSPARENT);
  // Set to the opposite of what drawing a string leaves behind, so a call that did anything for
  // the absent text would show.
  win::SetBkMode(o.dc, win::OPAQUE);
  co.drawString(nullptr, CRect(0, 0, 200, 30), 0, kCenterText);
  EXPECT_EQ(win::GetBkMode(o.dc), win::OPAQUE);
}

TEST(OffscreenContext, StartsInItsColourAndCopiesBothWays) {
  long baseline = win::gdi_testing::LiveObjects();
  {
    auto* off = new COffscreenContext(static_cast<CFrame*>(nullptr), 30, 20, kColorGreen);
    for (auto [x, y] : {std::pair{0, 0}, {29, 19}, {15, 10}, {0, 19}})
      EXPECT_EQ(off->getPoint(CPoint(x, y)), kColorGreen) << x << "," << y;
    off->setFillColor(kColorRed);
    off->fillRect(CRect(9, 9, 20, 20));  // red from (10, 10)
    PaperSurface target(60, 60);
    CDrawContext c(nullptr, target.dc);
    c.offset = CPoint(5, 5);
    // The destination offset applies: the block lands on 5 to 34 across and 5 to 24 down. Red
    // starts at (10, 10) in the source and so at (15, 15) in the target, and (35, 25) is the first
    // point past the corner.
    off->copyFrom(&c, CRect(0, 0, 30, 20), CPoint(0, 0));
    EXPECT_TRUE(target.is(5, 5, kColorGreen));
    EXPECT_TRUE(target.is(15, 15, kColorRed));
    EXPECT_TRUE(target.is(35, 25, kSurfacePaper));
    // And back: the target's block at rect + its offset lands at the given point.
    auto* back = new COffscreenContext(static_cast<CFrame*>(nullptr), 10, 10, kColorBlack);
    // With the offset the source block starts at (15, 15), which is red, and that pixel arrives at
    // (0, 0).
    back->copyTo(&c, CRect(10, 10, 20, 20), CPoint(0, 0));
    EXPECT_EQ(back->getPoint(CPoint(0, 0)), kColorRed);
    back->forget();
    off->forget();
  }
  EXPECT_EQ(win::gdi_testing::LiveObjects(), baseline);
}

TEST(OffscreenContext, FromAContextWithAndWithoutBackground) {
  PaperSurface s;
  CDrawContext c(nullptr, s.dc);
  // Without a background bitmap: 20 x 20, and the pen and brush of the base construction work.
  COffscreenContext* plain = new COffscreenContext(&c, nullptr, false);
  EXPECT_EQ(plain->getWidth(), 20);
  EXPECT_EQ(plain->getPoint(CPoint(5, 5)), kColorBlack);
  plain->setFrameColor(kColorWhite);  // unchanged from the default: must still draw white
  plain->moveTo(CPoint(0, 3));
  plain->lineTo(CPoint(10, 3));
  EXPECT_EQ(plain->getPoint(CPoint(4, 3)), kColorWhite);
  plain->forget();

  // Drawing into a bitmap changes the bitmap itself.
  CBitmap* bitmap = new CBitmap(static_cast<CFrame*>(nullptr), 8, 6);
  COffscreenContext* into = new COffscreenContext(&c, bitmap, true);
  // The size comes from the bitmap and not from the context passed along with it.
  EXPECT_EQ(into->getWidth(), 8);
  EXPECT_EQ(into->getHeight(), 6);
  into->drawPoint(CPoint(2, 2), kColorYellow);
  // The offscreen context has to go before the bitmap is drawn, because GDI lets a bitmap be
  // selected into only one device context at a time.
  into->forget();
  CRect dest(0, 0, 8, 6);
  bitmap->draw(&c, dest);
  EXPECT_TRUE(s.is(2, 2, kColorYellow));
  bitmap->forget();
}
