/*
 * Draws through the GDI calls onto small in-memory bitmaps and reads pixels back to check the
 * result. Canvas supplies a memory context with a colour bitmap of its own, and its scans turn a
 * drawing into colours, totals and boxes that can be compared with exact numbers. The tests depend
 * on one rule of order: an object selected into a context must leave it before DeleteObject will
 * accept it, which is why so many of them end by selecting stock objects. The last test draws a
 * mixed scene and writes it out as a PNG.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "win/gdi.h"
#include "win/testing/gdi.h"

using namespace win;
using win::gdi_testing::ObjectKind;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory context drawing on a colour bitmap of its own, filled with `background`.
class Canvas {
 public:
  // The bitmap is made compatible with the screen context, not with dc: a fresh memory context is
  // monochrome and would give a one-bit bitmap.
  Canvas(int width, int height, COLORREF background = kWhite) {
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, width, height);
    DeleteDC(screen);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  // The order matters: the first bitmap goes back in, then the context goes, and only then is the
  // bitmap no longer in use and can be deleted. Pens, brushes and fonts that a test selected are
  // not released here.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  // Pixels of `colour` inside the rectangle [l, r) x [t, b), and outside it.
  int Count(COLORREF colour, int width, int height) const {
    // Scans [0, width) x [0, height) from the origin; each matching pixel adds 1 through the
    // comparison.
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += At(x, y) == colour;
    return n;
  }
  // Smallest box around the pixels of one colour, with right and bottom one past the last match,
  // as in a GDI RECT. A single pixel at (3, 4) gives {3, 4, 4, 5}. With no match the box stays
  // inverted at {width, height, -1, -1}, so a comparison with a real box fails.
  RECT Bounds(COLORREF colour, int width, int height) const {
    RECT box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) == colour) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
  // These handles are owned by the Canvas, so it must not be copied: both copies would release
  // them.
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

void ExpectRect(const RECT& got, LONG l, LONG t, LONG r, LONG b) {
  EXPECT_EQ(got.left, l);
  EXPECT_EQ(got.top, t);
  EXPECT_EQ(got.right, r);
  EXPECT_EQ(got.bottom, b);
}

}  // namespace

TEST(GdiObjects, CountersFindLeaksDoubleDeletesAndSelectedDeletes) {
  // Counters are compared with their values at the start, since earlier tests in the same process
  // may have moved them.
  long baseline = gdi_testing::LiveObjects();
  auto pens = gdi_testing::Counts(ObjectKind::Pen);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  EXPECT_EQ(gdi_testing::Counts(ObjectKind::Pen).live, pens.live + 1);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, pen);
  // A new context starts with the stock black pen, and SelectObject returns the object it
  // replaces.
  EXPECT_EQ(previous, GetStockObject(BLACK_PEN));
  EXPECT_FALSE(DeleteObject(pen));  // still selected
  EXPECT_EQ(gdi_testing::Counts(ObjectKind::Pen).refused, pens.refused + 1);
  SelectObject(dc, previous);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));  // twice
  // Adds two kinds so that the check does not depend on which of them a dead handle is counted
  // under.
  EXPECT_GT(gdi_testing::Counts(ObjectKind::Bitmap).badHandle + gdi_testing::Counts(ObjectKind::Pen).badHandle, 0);
  EXPECT_EQ(SelectObject(dc, pen), nullptr);               // stale handle refused
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects are never deleted
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  // The refused and repeated deletes must not lower the total a second time.
  EXPECT_EQ(gdi_testing::LiveObjects(), baseline);
}

TEST(GdiObjects, CompatibleBitmapsFollowTheSelectedBitmap) {
  HDC memory = CreateCompatibleDC(nullptr);
  BITMAP info{};
  HBITMAP mono = CreateCompatibleBitmap(memory, 8, 4);  // a fresh memory context is monochrome
  // GetObject returns the number of bytes it filled in, so a full-size answer shows that info is
  // valid.
  ASSERT_EQ(GetObject(mono, sizeof(info), &info), static_cast<int>(sizeof(info)));
  EXPECT_EQ(info.bmBitsPixel, 1);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 8, 4);
  GetObject(colour, sizeof(info), &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(info.bmWidth, 8);
  EXPECT_EQ(info.bmHeight, 4);
  // From here on the memory context holds a 32-bit bitmap, so a bitmap made compatible with it
  // must have 32 bits too, where mono got 1 from the same context.
  SelectObject(memory, colour);
  HBITMAP another = CreateCompatibleBitmap(memory, 2, 2);
  GetObject(another, sizeof(info), &info);
  EXPECT_EQ(info.bmBitsPixel, 32);
  // A bitmap lives in one memory context at a time.
  HDC second = CreateCompatibleDC(nullptr);
  // colour is still selected into memory, so the second context must turn it down.
  EXPECT_EQ(SelectObject(second, colour), nullptr);
  DeleteDC(second);
  // colour and memory are still joined here; deleting the context releases the bitmap, which lets
  // the DeleteObject calls below succeed.
  DeleteDC(memory);
  DeleteDC(screen);
  for (HBITMAP b : {mono, colour, another}) EXPECT_TRUE(DeleteObject(b));
}

TEST(GdiLines, LineToLeavesOutTheEndPixelAndPensHaveStyles) {
  Canvas c(40, 20);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(c.dc, red);
  MoveToEx(c.dc, 2, 2, nullptr);
  // Covers x = 2 to 11, ten pixels, and leaves the end point (12, 2) to whatever is drawn next.
  LineTo(c.dc, 12, 2);
  EXPECT_EQ(c.At(2, 2), kRed);
  EXPECT_EQ(c.At(11, 2), kRed);
  EXPECT_EQ(c.At(12, 2), kWhite);
  // The current position moved, so the next line starts where this one ended.
  LineTo(c.dc, 12, 8);
  EXPECT_EQ(c.At(12, 2), kRed);
  EXPECT_EQ(c.At(12, 8), kWhite);

  HPEN dotted = CreatePen(PS_DOT, 1, kBlue);
  // Putting the next pen in takes red out of the context, so red can be deleted on the following
  // line.
  SelectObject(c.dc, dotted);
  DeleteObject(red);
  // Keeps the gaps of the dotted pen unpainted, so they count as off below.
  SetBkMode(c.dc, TRANSPARENT);
  MoveToEx(c.dc, 0, 10, nullptr);
  LineTo(c.dc, 40, 10);
  // Of the 40 pixels more than 10 must be blue and more than 10 not. That rules out a solid line
  // and an empty one without fixing the exact dot pattern.
  int on = 0, off = 0;
  for (int x = 0; x < 40; ++x) (c.At(x, 10) == kBlue ? on : off)++;
  EXPECT_GT(on, 10);
  EXPECT_GT(off, 10);

  // Five pixels centred on y = 16 cover rows 14 to 18, so row 19 is the first one below the line.
  HPEN wide = CreatePen(PS_SOLID, 5, kBlack);
  SelectObject(c.dc, wide);
  DeleteObject(dotted);
  MoveToEx(c.dc, 5, 16, nullptr);
  LineTo(c.dc, 30, 16);
  EXPECT_EQ(c.At(15, 14), kBlack);
  EXPECT_EQ(c.At(15, 18), kBlack);
  EXPECT_EQ(c.At(15, 19), kWhite);
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(wide);
}

TEST(GdiShapes, BoundsOfRectanglesEllipsesWithAndWithoutPen) {
  Canvas c(40, 40);
  HBRUSH blue = CreateSolidBrush(kBlue);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(c.dc, blue);
  SelectObject(c.dc, red);
  // Right and bottom are exclusive: the rim runs along rows and columns 0 and 9, and the brush
  // fills 1 to 8, which Bounds reports as 1 to 9.
  Rectangle(c.dc, 0, 0, 10, 10);
  ExpectRect(c.Bounds(kRed, 40, 40), 0, 0, 10, 10);
  ExpectRect(c.Bounds(kBlue, 40, 40), 1, 1, 9, 9);
  // Four sides of 10 pixels share four corners: 4 * 10 - 4 = 36.
  EXPECT_EQ(c.Count(kRed, 40, 40), 36);

  // Without a pen the shape loses its last row and column.
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, 20, 0, 30, 10);
  // The box spans both shapes: left 1 comes from the fill of the first rectangle, while top 0 and
  // right 29 come from the new one. Without a pen its fill covers x = 20 to 28 and y = 0 to 8.
  ExpectRect(c.Bounds(kBlue, 40, 12), 1, 0, 29, 9);
  EXPECT_EQ(c.At(20, 0), kBlue);
  EXPECT_EQ(c.At(29, 9), kWhite);

  // blue stays selected in c while e uses it as well; a brush or pen may be in several contexts at
  // once, unlike a bitmap.
  Canvas e(40, 40);
  SelectObject(e.dc, blue);
  SelectObject(e.dc, red);
  Ellipse(e.dc, 5, 5, 25, 15);
  RECT rim = e.Bounds(kRed, 40, 40);
  ExpectRect(rim, 5, 5, 25, 15);
  EXPECT_EQ(e.At(15, 10), kBlue);
  EXPECT_EQ(e.At(5, 5), kWhite);  // corners stay out
  // Both contexts have to give up the brush and the pen, or the two deletes at the end would be
  // refused.
  SelectObject(e.dc, GetStockObject(BLACK_PEN));
  SelectObject(e.dc, GetStockObject(WHITE_BRUSH));
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(blue);
  DeleteObject(red);
}

TEST(GdiShapes, ArcsAndPiesRunCounterClockwise) {
  Canvas c(41, 41);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(c.dc, red);
  // From the ray to the right (3 o'clock) to the ray upward (12 o'clock): the upper right quarter.
  Arc(c.dc, 0, 0, 41, 41, 40, 20, 20, 0);
  // The limits allow a pixel or so around the centre lines at 20, but would catch an arc drawn the
  // other way round, which would reach the left and bottom edges.
  EXPECT_EQ(c.Bounds(kRed, 41, 41).left >= 19, true);
  EXPECT_LE(c.Bounds(kRed, 41, 41).bottom, 22);
  EXPECT_GT(c.Count(kRed, 41, 41), 20);

  Canvas p(41, 41);
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(p.dc, blue);
  SelectObject(p.dc, GetStockObject(NULL_PEN));
  Pie(p.dc, 0, 0, 41, 41, 20, 0, 40, 20);  // 12 o'clock round the left side to 3 o'clock
  // One probe in each quarter: upper left, lower left, lower right, and last the upper right one
  // that must stay empty.
  EXPECT_EQ(p.At(10, 10), kBlue);
  EXPECT_EQ(p.At(10, 30), kBlue);
  EXPECT_EQ(p.At(30, 30), kBlue);
  EXPECT_EQ(p.At(30, 10), kWhite);  // the upper right quarter is left out
  // Equal rays give the whole ellipse.
  Canvas f(41, 41);
  SelectObject(f.dc, red);
  Arc(f.dc, 0, 0, 41, 41, 20, 0, 20, 0);
  ExpectRect(f.Bounds(kRed, 41, 41), 0, 0, 41, 41);
  // c and f both hold red, and p holds blue, so each of the three contexts needs its own stock
  // replacement.
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  SelectObject(f.dc, GetStockObject(BLACK_PEN));
  SelectObject(p.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(GdiShapes, ShapesFarWiderThanTheCanvasDrawTheirVisiblePart) {
  // Boxes 80060 pixels wide, centred on a 60 x 40 canvas: their middles show.
  Canvas e(60, 40);
  HBRUSH blue = CreateSolidBrush(kBlue);
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(e.dc, blue);
  SelectObject(e.dc, red);
  // The box runs from -40000 to 40060, so its centre is x = 30. Across the 60 visible columns the
  // curve drops by far less than a pixel, so the rim shows as the flat rows 0 and 39.
  Ellipse(e.dc, -40000, 0, 40060, 40);
  EXPECT_EQ(e.At(30, 0), kRed) << "the top rim";
  EXPECT_EQ(e.At(30, 39), kRed) << "the bottom rim";
  EXPECT_EQ(e.At(30, 20), kBlue) << "the inside";
  EXPECT_EQ(e.At(0, 20), kBlue) << "no false rim where the canvas cuts the shape";
  EXPECT_EQ(e.At(59, 20), kBlue);

  Canvas a(60, 40);
  SelectObject(a.dc, red);
  Arc(a.dc, -40000, 0, 40060, 40, 0, 0, 0, 0);
  EXPECT_EQ(a.At(30, 0), kRed);
  EXPECT_EQ(a.At(30, 20), kWhite) << "an arc is only its ring";
  EXPECT_EQ(a.At(0, 20), kWhite);
  // Two full rows of 60 pixels make 120; more would mean that the ring was closed at the canvas
  // edge.
  EXPECT_EQ(a.Count(kRed, 60, 40), 120) << "one row at the top and one at the bottom";

  Canvas r(60, 40);
  SelectObject(r.dc, blue);
  SelectObject(r.dc, red);
  // The rim rows are 5 and 34, as bottom 35 is exclusive. Both upright sides lie far off the
  // canvas, so columns 0 and 59 must show the fill.
  Rectangle(r.dc, -40000, 5, 40060, 35);
  EXPECT_EQ(r.At(30, 5), kRed);
  EXPECT_EQ(r.At(30, 34), kRed);
  EXPECT_EQ(r.At(0, 20), kBlue);
  EXPECT_EQ(r.At(59, 20), kBlue);
  for (Canvas* c : {&e, &a, &r}) {
    SelectObject(c->dc, GetStockObject(BLACK_PEN));
    SelectObject(c->dc, GetStockObject(WHITE_BRUSH));
  }
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(GdiShapes, PolygonsFillAlternateOrWinding) {
  // Two nested squares drawn as one path in the same direction: a hole only with ALTERNATE.
  const POINT path[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(32, 32);
    HBRUSH blue = CreateSolidBrush(kBlue);
    SelectObject(c.dc, blue);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SetPolyFillMode(c.dc, mode);
    Polygon(c.dc, path, 10);
    EXPECT_EQ(c.At(5, 5), kBlue);
    // A ray from (15, 15) crosses the inner and the outer square. Two crossings are even, which
    // ALTERNATE treats as outside; both squares turn the same way, so the winding number is 2, not
    // zero, and WINDING fills the point.
    EXPECT_EQ(c.At(15, 15), mode == ALTERNATE ? kWhite : kBlue);
    EXPECT_EQ(c.At(30, 15), kWhite);  // right edge outside
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(blue);
  }
}

TEST(GdiRaster, PenMixModes) {
  struct Case {
    int mode;
    // Pen and destination are exact complements, so OR and XOR both give white, AND and NOT XOR
    // both give black, and inverting the destination gives red. R2_NOTCOPYPEN turns the red pen
    // into the same colour that R2_NOP leaves alone.
    COLORREF expected;  // pen red over destination (0, 255, 255)
  } cases[] = {
      {R2_COPYPEN, RGB(255, 0, 0)},      {R2_MERGEPEN, RGB(255, 255, 255)}, {R2_NOTXORPEN, RGB(0, 0, 0)},
      {R2_XORPEN, RGB(255, 255, 255)},   {R2_MASKPEN, RGB(0, 0, 0)},        {R2_NOT, RGB(255, 0, 0)},
      {R2_BLACK, RGB(0, 0, 0)},          {R2_WHITE, RGB(255, 255, 255)},    {R2_NOP, RGB(0, 255, 255)},
      {R2_NOTCOPYPEN, RGB(0, 255, 255)},
  };
  for (const Case& k : cases) {
    // A new canvas per mode, so that no mode mixes with the result of the one before.
    Canvas c(10, 3, RGB(0, 255, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(c.dc, pen);
    SetROP2(c.dc, k.mode);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 10, 1);
    EXPECT_EQ(c.At(4, 1), k.expected) << "mode " << k.mode;
    // The row above the line must keep the background in every mode, R2_WHITE and R2_BLACK
    // included.
    EXPECT_EQ(c.At(4, 0), RGB(0, 255, 255));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
  }
  // FillRect ignores the mix mode.
  Canvas c(4, 4, RGB(0, 255, 255));
  SetROP2(c.dc, R2_NOTXORPEN);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{0, 0, 4, 4};
  FillRect(c.dc, &r, red);
  // Had the mix mode applied, NOT XOR of red with (0, 255, 255) would have left black here.
  EXPECT_EQ(c.At(1, 1), kRed);
  DeleteObject(red);
}

TEST(GdiPixels, SetGetPixelAndFloodFill) {
  Canvas c(20, 20);
  EXPECT_EQ(SetPixel(c.dc, 3, 4, kRed), kRed);
  EXPECT_EQ(GetPixel(c.dc, 3, 4), kRed);
  // Valid coordinates run from 0 to 19, so 20 and -1 are the first ones outside on either side.
  EXPECT_EQ(GetPixel(c.dc, 20, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(c.dc, -1, 0), CLR_INVALID);
  // A closed black frame; the fill stays inside it (4-connected: a diagonal gap does not leak).
  HPEN black = CreatePen(PS_SOLID, 1, kBlack);
  SelectObject(c.dc, black);
  // The null brush leaves the inside of the frame white, which is the colour the flood fill looks
  // for.
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  Rectangle(c.dc, 5, 5, 15, 15);
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(c.dc, blue);
  // With FLOODFILLSURFACE the colour argument is the one to replace: the fill spreads over
  // connected pixels of that colour, and the start pixel must have it.
  EXPECT_TRUE(ExtFloodFill(c.dc, 10, 10, kWhite, FLOODFILLSURFACE));
  // The frame occupies rows and columns 5 and 14, leaving 6 to 13 inside: 8 * 8 = 64.
  EXPECT_EQ(c.Count(kBlue, 20, 20), 64);
  EXPECT_EQ(c.At(2, 2), kWhite);
  // Filling with the colour that is already there ends.
  EXPECT_TRUE(ExtFloodFill(c.dc, 10, 10, kBlue, FLOODFILLSURFACE));
  EXPECT_FALSE(ExtFloodFill(c.dc, 10, 10, kRed, FLOODFILLSURFACE));  // not that colour
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(black);
  DeleteObject(blue);
}

TEST(GdiBlit, RasterCodesAndConversions) {
  struct Case {
    DWORD rop;
    // The two colours are chosen so that all seven codes give different results. Per channel,
    // SRCINVERT is 255^0, 0^255, 255^255 = (255, 255, 0), and SRCAND keeps only the shared blue.
    COLORREF expected;  // source (255, 0, 255) onto destination (0, 255, 255)
  } cases[] = {
      {SRCCOPY, RGB(255, 0, 255)},    {SRCINVERT, RGB(255, 255, 0)}, {SRCAND, RGB(0, 0, 255)},
      {SRCPAINT, RGB(255, 255, 255)}, {NOTSRCCOPY, RGB(0, 255, 0)},  {BLACKNESS, RGB(0, 0, 0)},
      {DSTINVERT, RGB(255, 0, 0)},
  };
  for (const Case& k : cases) {
    Canvas src(4, 4, RGB(255, 0, 255));
    Canvas dst(8, 8, RGB(0, 255, 255));
    // The 4 x 4 block lands on pixels 2 to 5, so (1, 1) and (6, 6) lie just outside it on two
    // opposite corners.
    EXPECT_TRUE(BitBlt(dst.dc, 2, 2, 4, 4, src.dc, 0, 0, k.rop));
    EXPECT_EQ(dst.At(3, 3), k.expected) << std::hex << k.rop;
    EXPECT_EQ(dst.At(1, 1), RGB(0, 255, 255));
    EXPECT_EQ(dst.At(6, 6), RGB(0, 255, 255));
  }

  // Colour to monochrome: the source's background colour becomes 1, the rest 0; and back
  // to colour: 1 takes the destination's background colour, 0 its text colour.
  Canvas picture(4, 1, kRed);
  SetPixel(picture.dc, 1, 0, kBlue);
  // The background colour that decides which pixels become 1 is read from the source context, so
  // it is set on picture and not on monoDc.
  SetBkColor(picture.dc, kBlue);
  HDC monoDc = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
  HGDIOBJ oldMono = SelectObject(monoDc, mono);
  BitBlt(monoDc, 0, 0, 4, 1, picture.dc, 0, 0, SRCCOPY);
  // Pixel 1 is blue, equal to the background, and becomes 1, which reads back as white; the red
  // pixel 0 becomes 0 and reads back as black.
  EXPECT_EQ(GetPixel(monoDc, 1, 0), kWhite);
  EXPECT_EQ(GetPixel(monoDc, 0, 0), kBlack);
  Canvas out(4, 1);
  // On the way back the destination's colours count. All six channel values differ, so swapped
  // channels or swapped colours would show.
  SetBkColor(out.dc, RGB(1, 2, 3));
  SetTextColor(out.dc, RGB(7, 8, 9));
  BitBlt(out.dc, 0, 0, 4, 1, monoDc, 0, 0, SRCCOPY);
  EXPECT_EQ(out.At(1, 0), RGB(1, 2, 3));
  EXPECT_EQ(out.At(0, 0), RGB(7, 8, 9));
  SelectObject(monoDc, oldMono);
  DeleteDC(monoDc);
  DeleteObject(mono);

  // Source pixels outside the source read as black; the destination clip holds.
  Canvas small(2, 2, kRed);
  Canvas target(6, 6);
  HRGN clip = CreateRectRgn(0, 0, 3, 6);
  SelectClipRgn(target.dc, clip);
  // The context works with its own copy of the region, so the handle can go before the blit.
  DeleteObject(clip);
  BitBlt(target.dc, 0, 0, 6, 6, small.dc, 0, 0, SRCCOPY);
  SelectClipRgn(target.dc, nullptr);  // pixels outside a clip read as invalid
  // Three cases: (1, 1) is inside the 2 x 2 source, (2, 2) is past the source but inside the clip,
  // and (4, 4) is right of the clip's edge at x = 3 and keeps the canvas colour.
  EXPECT_EQ(target.At(1, 1), kRed);
  EXPECT_EQ(target.At(2, 2), kBlack);
  EXPECT_EQ(target.At(4, 4), kWhite);
}

TEST(GdiBlit, StretchTransparentAndAlpha) {
  Canvas src(2, 2, kRed);
  SetPixel(src.dc, 1, 1, kWhite);
  Canvas dst(8, 8, kBlue);
  // Doubling the size turns each source pixel into a 2 x 2 block, so the white pixel at (1, 1)
  // fills rows and columns 2 and 3, while (1, 1) of the result still shows the red one.
  StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(dst.At(1, 1), kRed);
  EXPECT_EQ(dst.At(3, 3), kWhite);
  EXPECT_EQ(dst.At(2, 2), kWhite);
  EXPECT_EQ(dst.At(5, 5), kBlue);

  Canvas keyed(8, 8, kBlue);
  // White is the key colour: the pixel at (1, 1) is skipped and the blue beneath it stays, while
  // the red ones are copied.
  TransparentBlt(keyed.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, kWhite);
  EXPECT_EQ(keyed.At(0, 0), kRed);
  EXPECT_EQ(keyed.At(1, 1), kBlue);

  struct Case {
    BYTE alpha;
    int expectedRed;
  } cases[] = {{0, 0}, {255, 255}, {128, 128}, {64, 64}};
  for (const Case& k : cases) {
    Canvas blend(2, 2, kBlack);
    EXPECT_TRUE(AlphaBlend(blend.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, k.alpha, 0}));
    // Red over black leaves red * alpha / 255, so alpha 64 gives 64. The tolerance of 1 allows for
    // different rounding.
    EXPECT_NEAR(GetRValue(blend.At(0, 0)), k.expectedRed, 1);
    EXPECT_EQ(GetBValue(blend.At(0, 0)), 0);
  }

  // Per-pixel alpha from a premultiplied DIB section: half-covered red over blue.
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bits, nullptr);
  // Premultiplied means that the colour is already scaled by its alpha: full red at alpha 128 is
  // stored as 128, not 255.
  const std::uint8_t pixel[4] = {0, 0, 128, 128};  // B G R A, premultiplied
  std::memcpy(bits, pixel, 4);
  HDC dibDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldDib = SelectObject(dibDc, dib);
  Canvas under(1, 1, kBlue);
  // The source red is added as it stands, and the blue beneath is scaled by the remaining 255 -
  // 128 = 127, which gives about (128, 0, 127).
  AlphaBlend(under.dc, 0, 0, 1, 1, dibDc, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  EXPECT_NEAR(GetRValue(under.At(0, 0)), 128, 1);
  EXPECT_NEAR(GetBValue(under.At(0, 0)), 127, 1);
  SelectObject(dibDc, oldDib);
  DeleteDC(dibDc);
  DeleteObject(dib);
  // The first field is the blend operation; anything but AC_SRC_OVER has to fail.
  EXPECT_FALSE(AlphaBlend(under.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, BLENDFUNCTION{1, 0, 255, 0}));
}

TEST(GdiBitmaps, DibSectionsKeepTheBottomRowFirst) {
  BITMAPINFO info{};
  // A positive height, here 2, asks for a bottom-up bitmap, in which the lowest row comes first in
  // memory.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  DIBSECTION ds{};
  ASSERT_EQ(GetObject(dib, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBmih.biHeight, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  SetPixel(dc, 0, 0, RGB(10, 20, 30));  // top row lives in memory row 1
  const auto* bytes = static_cast<const std::uint8_t*>(bits);
  // A row takes 3 pixels * 4 bytes = 12 bytes, so the top row starts at byte 12. The bytes run
  // blue, green, red, hence 30, 20, 10 for RGB(10, 20, 30).
  EXPECT_EQ(bytes[12], 30);
  EXPECT_EQ(bytes[13], 20);
  EXPECT_EQ(bytes[14], 10);
  auto* words = static_cast<std::uint8_t*>(bits);
  words[0] = 0x33;  // memory row 0 is the bottom row
  words[1] = 0x22;
  words[2] = 0x11;
  // Bytes written straight into the bits must be visible to GetPixel, since the bitmap and the
  // pointer share the same memory.
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0x11, 0x22, 0x33));
  // Other depths are refused.
  info.bmiHeader.biBitCount = 24;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
}

TEST(GdiClip, RegionsSaveAndRestore) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  // CombineRgn writes into an existing region, so an empty one is created as its target.
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  RECT box;
  // The squares overlap in 5 to 10 both ways, a single rectangle, hence SIMPLEREGION.
  EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), SIMPLEREGION);
  GetRgnBox(out, &box);
  ExpectRect(box, 5, 5, 10, 10);
  EXPECT_EQ(CombineRgn(out, a, b, RGN_OR), COMPLEXREGION);
  GetRgnBox(out, &box);
  ExpectRect(box, 0, 0, 15, 15);
  // (12, 2) lies inside the bounding box of the union but in neither square, so the region must
  // hold more than its box.
  EXPECT_FALSE(PtInRegion(out, 12, 2));
  EXPECT_EQ(CombineRgn(out, a, b, RGN_DIFF), COMPLEXREGION);
  // (7, 7) belongs to the overlap and is cut out of a, while (2, 7) belongs to a alone.
  EXPECT_FALSE(PtInRegion(out, 7, 7));
  EXPECT_TRUE(PtInRegion(out, 2, 7));
  EXPECT_EQ(CombineRgn(out, a, a, RGN_XOR), NULLREGION);

  Canvas c(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  // Saved before the clip and the pen change, so that RestoreDC has both to undo.
  int saved = SaveDC(c.dc);
  SelectClipRgn(c.dc, b);
  ExcludeClipRect(c.dc, 5, 5, 8, 8);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  SelectObject(c.dc, pen);
  RECT all{0, 0, 20, 20};
  FillRect(c.dc, &all, red);
  // The clip is lifted before reading, because (6, 6) lies outside it and would not read as white.
  SelectClipRgn(c.dc, nullptr);
  // Cutting out the corner from 5 to 8 does not shrink the box, as the rest of row 5 and column 5
  // is still painted.
  ExpectRect(c.Bounds(kRed, 20, 20), 5, 5, 15, 15);
  EXPECT_EQ(c.At(6, 6), kWhite);
  EXPECT_FALSE(DeleteObject(pen));
  HRGN back = CreateRectRgn(5, 5, 15, 15);
  // Sets a narrow clip once more, so that the fill reaching (0, 0) below proves that RestoreDC
  // removed it.
  SelectClipRgn(c.dc, back);
  DeleteObject(back);
  EXPECT_TRUE(RestoreDC(c.dc, saved));
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  // The same delete was refused while the pen was selected; restoring put the black pen back and
  // freed this one.
  EXPECT_TRUE(DeleteObject(pen));
  FillRect(c.dc, &all, red);
  EXPECT_EQ(c.At(0, 0), kRed);
  // The only saved state has been used up, so there is nothing left to go back to.
  EXPECT_FALSE(RestoreDC(c.dc, -1));
  for (HGDIOBJ o : {a, b, out, red}) DeleteObject(o);
}

TEST(GdiText, ExtentsPlacementAlignmentAndOpaqueCell) {
  Canvas c(200, 60);
  // A negative height asks for the character height without internal leading, so the whole cell
  // may come out taller than 12; the checks below accept 13 to 15.
  HFONT arial = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_STRING_PRECIS, CLIP_STROKE_PRECIS,
                           DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
  SelectObject(c.dc, arial);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32(c.dc, "Hello", 5, &size));
  EXPECT_GT(size.cx, 20);
  EXPECT_LT(size.cx, 40);
  EXPECT_GE(size.cy, 13);
  EXPECT_LE(size.cy, 15);
  SIZE two{};
  GetTextExtentPoint32(c.dc, "HelloHello", 10, &two);
  // Doubling the text must double its width to within a pixel, so advances add up without rounding
  // drift.
  EXPECT_NEAR(two.cx, 2 * size.cx, 1);

  SetTextColor(c.dc, kRed);
  SetBkMode(c.dc, TRANSPARENT);
  struct Case {
    UINT align;
    // The rectangle spans 10 to 190 with its middle at 100. If "Hello" were 28 wide, the centred
    // ink would have to lie between 85 and 115, including one pixel of slack on each side.
    LONG left, right;  // where the ink must lie
  } cases[] = {{DT_LEFT, 10, 10 + size.cx},
               {DT_CENTER, 100 - size.cx / 2 - 1, 100 + size.cx / 2 + 1},
               {DT_RIGHT, 190 - size.cx, 190}};
  for (const Case& k : cases) {
    Canvas t(200, 40);
    SelectObject(t.dc, arial);
    SetTextColor(t.dc, kRed);
    SetBkMode(t.dc, TRANSPARENT);
    RECT r{10, 0, 190, 40};
    DrawText(t.dc, "Hello", -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | k.align);
    RECT ink = t.Bounds(kRed, 200, 40);
    EXPECT_GE(ink.left, k.left) << k.align;
    EXPECT_LE(ink.right, k.right) << k.align;
    // Also fails when nothing was drawn, because Bounds then returns right = -1 and left = 200.
    EXPECT_GT(ink.right - ink.left, size.cx / 2);
    // Vertically centred: the ink sits around the middle.
    EXPECT_LT(std::abs((ink.top + ink.bottom) / 2 - 20), 4);
    SelectObject(t.dc, GetStockObject(SYSTEM_FONT));
  }

  // Opaque text fills its cell only, in the background colour.
  Canvas o(200, 40);
  SelectObject(o.dc, arial);
  SetBkMode(o.dc, OPAQUE);
  SetBkColor(o.dc, kBlue);
  SetTextColor(o.dc, kWhite);
  TextOut(o.dc, 20, 10, "Hi", 2);
  SIZE hi{};
  GetTextExtentPoint32(o.dc, "Hi", 2, &hi);
  RECT cell = o.Bounds(kBlue, 200, 40);
  // The blue box must start at the text position and measure exactly the text extent, so opaque
  // drawing neither spills over nor falls short.
  ExpectRect(cell, 20, 10, 20 + hi.cx, 10 + hi.cy);

  // DT_CALCRECT measures without drawing; prefixes are processed unless asked not to.
  RECT calc{0, 0, 0, 0};
  // The ampersand is a prefix mark and takes no width, so "A&B" must measure the same as "AB". The
  // returned height is that of one line.
  int height = DrawText(c.dc, "A&B", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  SIZE ab{};
  GetTextExtentPoint32(c.dc, "AB", 2, &ab);
  EXPECT_EQ(calc.right, ab.cx);
  EXPECT_EQ(height, size.cy);
  // The text colour of c has been red since the extent checks, so any red pixel would mean that
  // measuring had drawn something.
  EXPECT_EQ(c.Count(kRed, 200, 60), 0);
  // Bytes that are not UTF-8 are drawn, never refused.
  const char broken[] = {'a', static_cast<char>(0xE9), static_cast<char>(0xFF), 'b', 0};
  EXPECT_TRUE(TextOut(c.dc, 0, 30, broken, 4));
  EXPECT_GT(c.Count(kRed, 200, 60), 0);
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(o.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(arial);
}

TEST(GdiText, ARequestedAverageWidthNarrowsOrWidensTheFaceButNotItsHeight) {
  Canvas c(10, 10);
  struct Case {
    int width;  // 0: the face's own
  };
  const char* text = "abcdefghijklmnopqrstuvwxyz";
  SIZE natural{};
  TEXTMETRIC naturalMetrics{};  // of the face's own width
  // Width 0 has to come first: it records the natural size that the other rows are compared with.
  for (const Case row : {Case{0}, Case{5}, Case{9}, Case{3}}) {
    SCOPED_TRACE(row.width);
    HFONT font = CreateFont(14, row.width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_STRING_PRECIS,
                            CLIP_STROKE_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, nullptr);
    SelectObject(c.dc, font);
    SIZE extent{};
    TEXTMETRIC metrics{};
    GetTextExtentPoint32(c.dc, text, 26, &extent);
    GetTextMetrics(c.dc, &metrics);
    if (row.width == 0) {
      natural = extent;
      naturalMetrics = metrics;
    } else {
      EXPECT_EQ(metrics.tmAveCharWidth, row.width);
      EXPECT_EQ(metrics.tmHeight, naturalMetrics.tmHeight);
      EXPECT_EQ(extent.cy, natural.cy);
      // The lower-case alphabet averages about the requested width.
      EXPECT_NEAR(extent.cx / 26.0, row.width, 0.5);
    }
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

TEST(GdiText, SymbolResolvesToAnotherFaceThanArial) {
  Canvas c(10, 10);
  HFONT symbol = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_STRING_PRECIS, CLIP_STROKE_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_DECORATIVE, "Symbol");
  HFONT arial = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_STRING_PRECIS, CLIP_STROKE_PRECIS,
                           DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
  SIZE s1{}, s2{};
  SelectObject(c.dc, symbol);
  GetTextExtentPoint32(c.dc, "abcdefghijklmnop", 16, &s1);
  SelectObject(c.dc, arial);
  GetTextExtentPoint32(c.dc, "abcdefghijklmnop", 16, &s2);
  // The same text and height with different widths shows that two different faces were picked.
  EXPECT_NE(s1.cx, s2.cx);
  LOGFONT lf{};
  GetObject(symbol, sizeof(lf), &lf);
  // GetObject has to return the font as requested, not the height or name of the face chosen for
  // it.
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_STREQ(lf.lfFaceName, "Symbol");
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(symbol);
  DeleteObject(arial);
}

TEST(GdiSnapshot, TestSceneAsPng) {
  Canvas c(240, 120, RGB(230, 230, 220));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(20, 20, 120));
  HBRUSH brush = CreateSolidBrush(RGB(200, 60, 60));
  SelectObject(c.dc, pen);
  SelectObject(c.dc, brush);
  Rectangle(c.dc, 10, 10, 60, 50);
  Ellipse(c.dc, 70, 10, 130, 50);
  // The box centre is (165, 35), so the rays point right and up, and this pie is only the upper
  // right quarter.
  Pie(c.dc, 140, 10, 190, 60, 190, 35, 165, 10);
  RoundRect(c.dc, 195, 10, 235, 50, 12, 12);
  const POINT star[] = {{30, 110}, {45, 65}, {60, 110}, {20, 80}, {70, 80}};
  Polygon(c.dc, star, 5);
  HFONT font = CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_STRING_PRECIS, CLIP_STROKE_PRECIS,
                          DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
  SelectObject(c.dc, font);
  SetBkMode(c.dc, TRANSPARENT);
  RECT text{80, 60, 230, 110};
  DrawText(c.dc, "Pelorin GDI", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  std::string path = testsupport::WinRoot() + "/gdi_scene.png";
  // No pixels are compared in this test: it passes when the scene can be written and the file is
  // larger than 100 bytes.
  ASSERT_TRUE(gdi_testing::WritePng(c.dc, path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  // Keep a copy next to the test programs for a person to look at.
  gdi_testing::WritePng(c.dc, testsupport::BinDir() + "/gdi_scene.png");
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(pen), brush, font}) DeleteObject(o);
}
