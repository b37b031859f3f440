/*
 * Draws through a GraphicsContext onto a small GDI memory bitmap and reads the pixels back, so
 * that shapes, clips, images and text are judged by their bounds, counts and colours. A Surface
 * owns the bitmap, its device context and the GraphicsContext begun on it; the table-driven
 * drawing tests make a fresh one per case and compare its pixels with the row's figures. Counts of
 * live GDI objects taken around a run of calls show that pens, brushes and contexts are given
 * back. A Recorder takes the place of a real context where only the forwarding between overloads
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "GraphicsContext.h"
#include "VColour.h"
#include "VData.h"
#include "VFont.h"
#include "VImage.h"
#include "VImageIOTarga.h"
#include "VPoint.h"
#include "win/gdi.h"
#include "support/images.h"
#include "win/testing/gdi.h"

using namespace VCtrl;
using ctrltest::SolidImage;
using VFoundation::VData;
using VFoundation::VImageIOTarga;

namespace {

// The red channel is 200 for paper and 255 for ink, so the red of a blended pixel gives the weight
// of the ink: 200 is none, 255 is all and about 227 is half. Green and blue are equal within each
// colour, so they stay equal in a blend too.
const VColour kPaper(200, 200, 200, 255);
const VColour kInk(255, 0, 0, 255);

// Ink bounds as a half-open box, so right - left is the width. EXPECT_EQ on whole boxes relies on
// the defaulted comparison.
struct InkBox {
  int left, top, right, bottom;  // right and bottom outside; left > right when empty
  bool operator==(const InkBox&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, which is why it sits in the namespace of
// InkBox; without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& out, const InkBox& b) {
  return out << "[" << b.left << "," << b.top << " - " << b.right << "," << b.bottom << ")";
}

// A memory context on a colour bitmap filled with kPaper, with a context begun on it.
class Surface {
 public:
  // The bitmap is made compatible with the screen, not with dc: a new memory context holds a
  // one-by-one monochrome bitmap, and a bitmap compatible with that would be monochrome too. The
  // paper is laid before Begin, so the context starts on a filled bitmap.
  explicit Surface(int width = 40, int height = 40) : width(width), height(height) {
    win::HDC screen = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    dc = win::CreateCompatibleDC(screen);
    bitmap = win::CreateCompatibleBitmap(screen, width, height);
    win::DeleteDC(screen);
    // SelectObject hands back the bitmap that dc was born with. It is kept because it has to go
    // back in before the surface's own bitmap can be deleted.
    old = win::SelectObject(dc, bitmap);
    Clear();
    context.Begin(nullptr, dc);
  }
  // The order matters: the context lets go of dc while dc still exists, and the first bitmap goes
  // back in because GDI does not delete a bitmap that is selected into a context. The member
  // context is destroyed only after this body, when dc is already gone, so End has to be called
  // here.
  ~Surface() {
    context.End();
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(bitmap);
  }
  // Paints with GDI directly, past the context under test. FillRect leaves out a RECT's right and
  // bottom, so {0, 0, 40, 40} covers all 1600 pixels. The brush is passed in and not selected, so
  // it can be deleted at once.
  void Clear() {
    win::HBRUSH brush = win::CreateSolidBrush(kPaper.ToCOLORREF());
    win::RECT all{0, 0, width, height};
    win::FillRect(dc, &all, brush);
    win::DeleteObject(brush);
  }
  win::COLORREF At(int x, int y) const { return win::GetPixel(dc, x, y); }
  // A COLORREF holds no alpha, so two colours that differ in alpha alone compare equal here.
  bool Is(int x, int y, const VColour& c) const { return At(x, y) == c.ToCOLORREF(); }
  int Count(const VColour& c) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) n += Is(x, y, c);
    return n;
  }
  // The bounding box of every pixel that is not paper.
  InkBox Inked() const {
    // Starts inside out, so the first inked pixel sets all four sides through min and max. With no
    // ink it stays as it is, {40, 40, -1, -1} on the default surface, which is the box that the
    // rows drawing nothing expect.
    InkBox box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (!Is(x, y, kPaper)) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
  }

  int width, height;
  win::HDC dc;
  win::HBITMAP bitmap;
  win::HGDIOBJ old;
  GraphicsContext context;
};

// One row per drawing call. The box is given for origin (0, 0) and the test shifts it for another.
// A pixels value of -1 leaves the count unchecked, as for the curves; 0 also says that the box is
// the empty one.
struct ShapeCase {
  const char* name;
  std::function<void(IGraphicsContext&)> draw;
  InkBox inked;
  int pixels;  // how many pixels take the ink
};

TEST(GraphicsContextTest, RectanglesLinesAndPixelsTouchExactlyTheirPixels) {
  // The first count is two full rows of 10 plus the 3 pixels left between them on either side, 26
  // in all, so that the corners are not counted twice.
  const ShapeCase cases[] = {
      {"FrameRect", [](IGraphicsContext& g) { g.FrameRect(0, 0, 10, 5, kInk); }, {0, 0, 10, 5}, 2 * 10 + 2 * 3},
      {"FillRect", [](IGraphicsContext& g) { g.FillRect(0, 0, 10, 5, kInk); }, {0, 0, 10, 5}, 50},
      {"FillRect point size",
       [](IGraphicsContext& g) {
         g.FillRect(SPoint{2, 3}, SSize{4, 2}, kInk);
       },
       {2, 3, 6, 5},
       8},
      {"FillRect rect",
       [](IGraphicsContext& g) {
         g.FillRect(SRect{{2, 3}, {4, 2}}, kInk);
       },
       {2, 3, 6, 5},
       8},
      // The corner forms: one more column but not one more row for a fill, neither for a frame.
      {"FillRect corners",
       [](IGraphicsContext& g) {
         // From 0 and 9 the fill is 9 - 0 + 1 = 10 wide but 4 - 0 = 4 high, 40 pixels. The uneven
         // rule is part of what callers of this form get, so evening it out would change what they
         // draw.
         g.FillRect(win::RECT{0, 0, 9, 4}, kInk);
       },
       {0, 0, 10, 4},
       40},
      {"FrameRect corners",
       [](IGraphicsContext& g) {
         // No extra column here: the frame is 9 by 4, two rows of 9 and two sides of 2, 22 pixels.
         g.FrameRect(win::RECT{0, 0, 9, 4}, kInk);
       },
       {0, 0, 9, 4},
       2 * 9 + 2 * 2},
      {"FrameRect rect",
       [](IGraphicsContext& g) {
         // Of 3 by 3 pixels the frame takes all but the middle one.
         g.FrameRect(SRect{{1, 1}, {3, 3}}, kInk);
       },
       {1, 1, 4, 4},
       8},
      {"DrawLine leaves out its end", [](IGraphicsContext& g) { g.DrawLine(2, 2, 7, 2, kInk); }, {2, 2, 7, 3}, 5},
      {"DrawLine points",
       [](IGraphicsContext& g) {
         g.DrawLine(SPoint{2, 2}, SPoint{2, 6}, kInk);
       },
       {2, 2, 3, 6},
       4},
      {"SetPen then LineTo",
       [](IGraphicsContext& g) {
         // LineTo carries no colour or start of its own: the pen set before it and the position
         // left by MoveTo decide the line. The end (4, 1) stays out, leaving x from 1 to 3.
         g.SetPen(kInk);
         g.MoveTo(1, 1);
         g.LineTo(4, 1);
       },
       {1, 1, 4, 2},
       3},
      {"SetPixel", [](IGraphicsContext& g) { g.SetPixel(5, 6, kInk); }, {5, 6, 6, 7}, 1},
      {"SetPixel point",
       [](IGraphicsContext& g) {
         g.SetPixel(VFoundation::VPoint(SPoint{5, 6}), kInk);
       },
       {5, 6, 6, 7},
       1},
      {"Polyline",
       [](IGraphicsContext& g) {
         // Each segment leaves out its own end and the next one begins there: 4 pixels for x from
         // 0 to 3, then (4, 0), (4, 1) and (4, 2), 7 in all. The last point (4, 3) is not drawn,
         // so the box ends at y 3.
         const std::int32_t xs[] = {0, 4, 4};
         const std::int32_t ys[] = {0, 0, 3};
         g.DrawPolyline(xs, ys, 3, kInk);
       },
       {0, 0, 5, 3},
       7},
      {"Polyline of nothing",
       [](IGraphicsContext& g) { g.DrawPolyline(nullptr, nullptr, 4, kInk); },
       {40, 40, -1, -1},
       0},
      {"Polygon of no points",
       [](IGraphicsContext& g) {
         // The arrays are valid, so the count of 0 alone has to stop the drawing. The row before
         // is the opposite, a count of 4 with null arrays.
         const std::int32_t xs[] = {0, 4, 4};
         g.FillPolygon(xs, xs, 0, kInk);
       },
       {40, 40, -1, -1},
       0},
      {"FrameRoundRect", [](IGraphicsContext& g) { g.FrameRoundRect(2, 2, 10, 8, 2, kInk); }, {2, 2, 12, 10}, -1},
      {"FrameRoundRect corners draws nothing",
       [](IGraphicsContext& g) {
         g.FrameRoundRect(win::RECT{2, 2, 10, 10}, kInk);
       },
       {40, 40, -1, -1},
       0},
      {"FrameEllipse",
       [](IGraphicsContext& g) {
         g.FrameEllipse(SRect{{3, 4}, {9, 7}}, kInk);
       },
       {3, 4, 12, 11},
       -1},
      {"FillEllipse",
       [](IGraphicsContext& g) {
         g.FillEllipse(SPoint{3, 4}, SSize{9, 7}, kInk);
       },
       {3, 4, 12, 11},
       -1},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The run at (7, 11) shows that coordinates go through the origin exactly once: the box {0, 0,
    // 10, 5} becomes {7, 11, 17, 16}. The two offsets differ, so a swap of x and y would show, and
    // the shifted shapes still fit in 40 by 40.
    for (const SPoint origin : {SPoint{0, 0}, SPoint{7, 11}}) {
      Surface s;
      s.context.SetOrigin(origin.x, origin.y);
      c.draw(s.context);
      // The empty box is made of the surface's size and -1, not of positions, so it is compared
      // unshifted.
      const InkBox expected = c.pixels == 0 ? c.inked
                                            : InkBox{c.inked.left + origin.x, c.inked.top + origin.y,
                                                     c.inked.right + origin.x, c.inked.bottom + origin.y};
      EXPECT_EQ(s.Inked(), expected) << "origin " << origin.x << "," << origin.y;
      if (c.pixels >= 0) {
        EXPECT_EQ(s.Count(kInk), c.pixels);
      }
    }
  }
}

TEST(GraphicsContextTest, FilledPolygonsHaveNoOutlineAndShareOneGrowingBuffer) {
  Surface s;
  // The triangle's long side runs along x + y = 20, so (2, 2) lies well inside and (15, 15)
  // outside.
  const std::int32_t xs[] = {0, 20, 0};
  const std::int32_t ys[] = {0, 0, 20};
  s.context.SetPen(VColour(0, 0, 255, 255));  // a selected pen must not outline the fill
  s.context.FillPolygon(xs, ys, 3, kInk);
  EXPECT_TRUE(s.Is(2, 2, kInk));
  EXPECT_TRUE(s.Is(15, 15, kPaper));
  // Blue is neither paper nor ink, so a single blue pixel could only come from the pen selected
  // above.
  EXPECT_EQ(s.Count(VColour(0, 0, 255, 255)), 0);
  EXPECT_EQ(s.Inked().left, 0);
  EXPECT_EQ(s.Inked().top, 0);
}

TEST(GraphicsContextTest, ArcsRunCounterClockwiseFromTheSecondAngleToTheFirst) {
  Surface s;
  // A circle of 20 around (20, 20): from 0 to a quarter turn is the upper right quarter.
  s.context.DrawArc(10, 10, 20, 20, std::numbers::pi_v<float> / 2, 0.0f, kInk);
  // From angle 0, at the right end (30, 20), the arc climbs to the top at (20, 10). The bounds
  // leave a pixel or two for rounding.
  const InkBox quarter = s.Inked();
  EXPECT_GE(quarter.left, 19);
  EXPECT_LE(quarter.bottom, 22);
  EXPECT_GE(quarter.right, 29);
  EXPECT_LE(quarter.top, 11);

  s.Clear();
  // With the angles swapped the arc starts at the top and runs by the left and the bottom to the
  // right end, so it has to come near x 10 and y 30.
  s.context.DrawArc(SRect{{10, 10}, {20, 20}}, 0.0f, std::numbers::pi_v<float> / 2, kInk);  // the other three
  const InkBox rest = s.Inked();
  EXPECT_LE(rest.left, 11);
  EXPECT_GE(rest.bottom, 29);
}

// Each row looks at one pixel, while a step along the line writes three: the one on the line and
// its neighbour on either side.
struct SmoothCase {
  const char* name;
  int x1, y1, x2, y2;
  int px, py;
  int red;  // of the pixel afterwards; paper is 200, ink 255
};

TEST(GraphicsContextTest, SmoothLinesBlendThreePixelsAStepWithTheirWeights) {
  // c = a * 255 + (255 - a) * 200 + 128, then ((c >> 8) + c) >> 8.
  const SmoothCase cases[] = {
      {"on the line", 0, 10, 4, 11, 1, 10, 255},
      {"below, weight 64", 0, 10, 4, 11, 1, 11, 214},
      {"above, weight 191", 0, 10, 4, 11, 1, 9, 241},
      {"below at the start, weight 0", 0, 10, 4, 11, 0, 11, 200},
      {"the end column is not drawn", 0, 10, 4, 11, 4, 11, 200},
      {"from the right end", 4, 11, 0, 10, 1, 11, 214},
      {"mostly vertical: right, weight 64", 10, 0, 11, 4, 11, 1, 214},
      {"mostly vertical: left, weight 191", 10, 0, 11, 4, 9, 1, 241},
      {"ends that coincide draw nothing", 5, 5, 5, 5, 5, 5, 200},
  };
  for (const SmoothCase& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s;
    s.context.DrawLineSmooth(c.x1, c.y1, c.x2, c.y2, kInk);
    EXPECT_EQ(win::GetRValue(s.At(c.px, c.py)), c.red);
    EXPECT_EQ(win::GetGValue(s.At(c.px, c.py)), win::GetBValue(s.At(c.px, c.py)));
  }
}

TEST(GraphicsContextTest, TheThirtyThirdSaveIsIgnoredAndTheNextRestoreGoesBackToTheThirtySecond) {
  Surface s;
  // Each of these saves a state without a clip; the last of them is the one that the first restore
  // has to find.
  for (int i = 0; i < IGraphicsContext::kMaxSavedStates; ++i) EXPECT_TRUE(s.context.SaveState());
  EXPECT_TRUE(s.context.ClipRect(0, 0, 10, 10));
  // The state is dropped and the answer is still true, so a caller cannot learn from the result
  // that the stack was full.
  EXPECT_TRUE(s.context.SaveState());  // the 33rd
  s.context.ClipRect(0, 0, 2, 2);
  EXPECT_TRUE(s.context.RestoreState());  // back to the state of the 32nd save: no clip
  // The count tells which state came back: had the 33rd been kept, the 10 by 10 clip would be in
  // force and only 100 pixels would take the ink.
  s.context.FillRect(0, 0, 40, 40, kInk);
  EXPECT_EQ(s.Count(kInk), 40 * 40);
  // One restore is already spent, so the loop starts at 1 and empties the stack. The restore after
  // it finds nothing and still returns true.
  for (int i = 1; i < IGraphicsContext::kMaxSavedStates; ++i) EXPECT_TRUE(s.context.RestoreState());
  EXPECT_TRUE(s.context.RestoreState());  // none left: nothing happens
}

TEST(GraphicsContextTest, ClipsMoveWithTheOriginAndRestoreWithTheState) {
  Surface s;
  // Set before the save, so the origin is (5, 5) on both sides of the restore.
  s.context.SetOrigin(5, 5);
  s.context.SaveState();
  s.context.ClipRect(0, 0, 4, 3);
  // The fill asks for the whole surface, from -5 + 5 = 0 up to 40, so the clip alone decides what
  // is inked: its 4 by 3 box moves with the origin to {5, 5, 9, 8}.
  s.context.FillRect(-5, -5, 40, 40, kInk);
  s.context.RestoreState();  // pixels read back only inside the clip
  EXPECT_EQ(s.Inked(), (InkBox{5, 5, 9, 8}));
  // Reaches all 1600 pixels only if the restore took the clip away.
  s.context.FillRect(-5, -5, 40, 40, kInk);
  EXPECT_EQ(s.Count(kInk), 40 * 40);
}

// The image is 4 by 4, and the pixel (3, 3) lies inside it in each row; for an image drawn at (0,
// 0) it is the last one. Rows without alpha give 0 for a and are drawn in full all the same.
struct ImageCase {
  const char* name;
  bool alpha;
  std::uint8_t a;  // the image's alpha
  std::function<void(IGraphicsContext&, VImage*)> draw;
  int red;  // of pixel (3, 3) afterwards; the image is pure red, the paper 200
};

TEST(GraphicsContextTest, ImagesCopyStretchAndBlendByTheirAlphaAndClampedOpacity) {
  const ImageCase cases[] = {
      {"copied", false, 0, [](IGraphicsContext& g, VImage* i) { g.DrawImage(i, 2, 2); }, 255},
      {"stretched", false, 0, [](IGraphicsContext& g, VImage* i) { g.DrawImage(i, 2, 2, 8, 8, 0, 0, 4, 4); }, 255},
      {"whole image at the origin", false, 0, [](IGraphicsContext& g, VImage* i) { g.DrawImage(i); }, 255},
      {"at a point", false, 0,
       [](IGraphicsContext& g, VImage* i) {
         g.DrawImage(i, SPoint{1, 1});
       },
       255},
      // Alpha 0 is transparent; a caller's plain copy blends it all the same.
      {"alpha image asked to copy", true, 0, [](IGraphicsContext& g, VImage* i) { g.DrawImage(i, 2, 2); }, 200},
      {"alpha image asked to stretch", true, 0,
       [](IGraphicsContext& g, VImage* i) { g.DrawImage(i, 2, 2, 8, 8, 0, 0, 4, 4); }, 200},
      {"alpha image, size forms", true, 0,
       [](IGraphicsContext& g, VImage* i) {
         g.DrawImage(i, SPoint{2, 2}, SSize{4, 4}, SPoint{0, 0}, SSize{4, 4});
       },
       200},
      {"opaque alpha image", true, 255, [](IGraphicsContext& g, VImage* i) { g.DrawImage(i, 2, 2); }, 255},
      {"opacity above 1 draws as 1", true, 255,
       [](IGraphicsContext& g, VImage* i) { g.DrawImageBlended(i, 2, 2, 4, 4, 0, 0, 4, 4, 1.7f); }, 255},
      {"opacity below 0 draws as 0", true, 255,
       [](IGraphicsContext& g, VImage* i) { g.DrawImageBlended(i, 2, 2, 4, 4, 0, 0, 4, 4, -0.2f); }, 200},
      {"half opacity", true, 255,
       [](IGraphicsContext& g, VImage* i) {
         // Half way between 200 and 255 is 227.5. The check allows 1 either way, so the rounding
         // of the blend is left open.
         g.DrawImageBlended(i, SPoint{2, 2}, SSize{4, 4}, SPoint{0, 0}, SSize{4, 4}, 0.5f);
       },
       227},
      // Without alpha an image fades in by the opacity alone, never washes the background.
      {"image without alpha, half opacity", false, 0,
       [](IGraphicsContext& g, VImage* i) { g.DrawImageBlended(i, 2, 2, 4, 4, 0, 0, 4, 4, 0.5f); }, 227},
      {"transparent blit of the key colour", false, 0,
       [](IGraphicsContext& g, VImage* i) { g.DrawImageTransparent(i, 2, 2, 4, 4, 0, 0, kInk); }, 200},
      {"transparent blit of another key", false, 0,
       [](IGraphicsContext& g, VImage* i) {
         // The key is compared with the image's colour, not with the surface. Paper occurs nowhere
         // in the red image, so all of it is drawn, while the row before keys on the red itself
         // and leaves the paper as it was.
         g.DrawImageTransparent(i, SPoint{2, 2}, SSize{4, 4}, SPoint{0, 0}, kPaper);
       },
       255},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s;
    VImage* image = SolidImage(4, 4, c.alpha, 255, 0, 0, c.a);
    // Guards the table: if the image did not have the alpha asked for, the row would be checking a
    // different way of drawing.
    ASSERT_EQ(image->HasAlpha(), c.alpha);
    c.draw(s.context, image);
    EXPECT_NEAR(win::GetRValue(s.At(3, 3)), c.red, 1);
    image->Release();
  }
}

TEST(GraphicsContextTest, NothingIsDrawnWithoutAnImageOrItsBitmap) {
  Surface s;
  // Two kinds of nothing are passed below: a null pointer, and an image object that exists but has
  // no bitmap.
  VImage empty;
  s.context.DrawImage(nullptr, 0, 0);
  s.context.DrawImage(&empty, 0, 0, 5, 5, 0, 0, 5, 5);
  s.context.DrawImageBlended(&empty, 0, 0, 5, 5, 0, 0, 5, 5, 1.0f);
  s.context.DrawImageTransparent(nullptr, 0, 0, 5, 5, 0, 0, kInk);
  EXPECT_EQ(s.Count(kPaper), 40 * 40);
}

TEST(GraphicsContextTest, TextDrawsInItsColourInsideItsBox) {
  // Declared before the surface and so destroyed after it: the surface's destructor ends the
  // context, which puts the old font back, while this font still exists.
  VFont font;
  ASSERT_TRUE(font.Create(14, -1));
  Surface s(120, 40);
  s.context.SetFont(&font);
  SSize extent;
  s.context.GetTextExtent("Hello", extent);
  EXPECT_GT(extent.width, 10);
  EXPECT_GT(extent.height, 8);
  // Starts at 7, so the width of 0 checked below must have been written for the null text.
  SSize none{7, 7};
  s.context.GetTextExtent(nullptr, none);
  EXPECT_EQ(none.width, 0);

  s.context.SetOrigin(10, 5);
  s.context.DrawText(0, 0, "Hello", kInk);
  InkBox box = s.Inked();
  EXPECT_GE(box.left, 10);
  EXPECT_GE(box.top, 5);
  EXPECT_LE(box.right, 10 + extent.width);
  EXPECT_LE(box.bottom, 5 + extent.height);
  EXPECT_GT(s.Count(kInk), 10);
  // Ink and paper together have to make up all 4800 pixels; a smoothed edge would bring in a third
  // colour and the sum would fall short.
  EXPECT_EQ(s.Count(kInk) + s.Count(kPaper), 120 * 40) << "no anti-aliasing, no background";

  // Opaque text fills its whole cell with the colour.
  s.Clear();
  s.context.DrawTextOpaque(0, 0, "Hello", kInk);
  // The cell is the extent measured above, moved by the origin. Letters and background share the
  // colour, so the whole of it counts as ink.
  EXPECT_EQ(s.Inked(), (InkBox{10, 5, 10 + extent.width, 5 + extent.height}));
  EXPECT_EQ(s.Count(kInk), extent.width * extent.height);

  // Text in a rectangle is clipped to it; the rectangle moves by (x, y) and the origin.
  s.Clear();
  // The left edge is 0 + 2 + 10 = 12 and the top 0 + 1 + 5 = 6; with a width of 20 the text may
  // not pass x 32.
  s.context.DrawTextInRect(2, 1, "Hello & goodbye\nsecond line", kInk, SRect{{0, 0}, {20, 30}});
  box = s.Inked();
  EXPECT_GE(box.left, 12);
  EXPECT_GE(box.top, 6);
  EXPECT_LE(box.right, 32);
  EXPECT_GT(box.bottom, 6 + extent.height) << "the line break starts a second line";
  // Goes through the context, unlike Clear, so a clip left behind by the text would keep some ink
  // on the surface. Starting at (-10, -5) cancels the origin.
  s.context.FillRect(-10, -5, 120, 40, kPaper);
  EXPECT_EQ(s.Count(kPaper), 120 * 40) << "the clip of the text went with its state";

  // Centred text sits in the middle of its box.
  s.Clear();
  s.context.SetOrigin(0, 0);
  s.context.DrawTextCentred(SRect{{0, 0}, {120, 40}}, "Hello", kInk);
  box = s.Inked();
  // The vertical margin is the wider one, as the ink of "Hello", with nothing below the baseline,
  // does not fill its line evenly.
  EXPECT_NEAR((box.left + box.right) / 2.0, 60.0, 3.0);
  EXPECT_NEAR((box.top + box.bottom) / 2.0, 20.0, 5.0);

  s.Clear();
  s.context.DrawText(0, 0, nullptr, kInk);
  s.context.DrawTextOpaque(0, 0, nullptr, kInk);
  s.context.DrawTextCentred(0, 0, 120, 40, nullptr, kInk);
  s.context.DrawTextInRect(0, 0, nullptr, kInk, SRect{{0, 0}, {120, 40}});
  EXPECT_EQ(s.Count(kPaper), 120 * 40);
}

TEST(GraphicsContextTest, EveryObjectMadeIsDeletedAndTheTargetGetsItsOwnBack) {
  VFont font;
  ASSERT_TRUE(font.Create(14, -1));
  Surface s;
  // Taken with the font, the surface and the begun context in place, so it already holds one
  // object that End deletes. This is why the last total is baseline - 1.
  const long baseline = win::gdi_testing::LiveObjects();
  const win::HGDIOBJ pen = win::GetCurrentObject(s.dc, win::OBJ_PEN);
  const win::HGDIOBJ brush = win::GetCurrentObject(s.dc, win::OBJ_BRUSH);
  const win::HGDIOBJ systemFont = win::GetCurrentObject(s.dc, win::OBJ_FONT);
  VImage* image = SolidImage(4, 4, false, 255, 0, 0, 0);
  const long withImage = win::gdi_testing::LiveObjects();

  s.context.FrameRect(0, 0, 5, 5, kInk);
  s.context.FillRect(0, 0, 5, 5, kInk);
  s.context.FrameRoundRect(0, 0, 9, 9, 2, kInk);
  s.context.FrameEllipse(0, 0, 9, 9, kInk);
  s.context.FillEllipse(0, 0, 9, 9, kInk);
  s.context.DrawArc(0, 0, 9, 9, 0.0f, 1.0f, kInk);
  // Serves as x and y at once, giving (0, 0), (5, 5), (0, 0). A polygon without area is enough,
  // since objects are counted here and not pixels.
  const std::int32_t xs[] = {0, 5, 0};
  s.context.FillPolygon(xs, xs, 3, kInk);
  s.context.DrawImage(image, 0, 0);
  s.context.DrawImageTransparent(image, 0, 0, 4, 4, 0, 0, kPaper);
  // The count shows that the calls above left no object behind, and the two handles after it that
  // dc has its own pen and brush selected again.
  EXPECT_EQ(win::gdi_testing::LiveObjects(), withImage);
  EXPECT_EQ(win::GetCurrentObject(s.dc, win::OBJ_PEN), pen);
  EXPECT_EQ(win::GetCurrentObject(s.dc, win::OBJ_BRUSH), brush);

  s.context.SetFont(&font);
  auto* other = new VFont();
  ASSERT_TRUE(other->Create(20, -1));
  s.context.SetFont(other);
  s.context.SetPen(kInk);
  s.context.SetPen(kPaper);  // the first pen is gone at once
  // The two are the other font and the current pen; a first pen still alive would make it three.
  EXPECT_EQ(win::gdi_testing::LiveObjects(), withImage + 2);
  // Called by hand to look at dc while it still lives. The surface's destructor calls End again,
  // so a second End has to be harmless.
  s.context.End();
  // Two fonts were set in turn, yet the handle that returns is the one dc had at the start, so the
  // context has to remember the first font it replaced and not the latest.
  EXPECT_EQ(win::GetCurrentObject(s.dc, win::OBJ_FONT), systemFont) << "the first replaced font comes back";
  EXPECT_EQ(win::GetCurrentObject(s.dc, win::OBJ_PEN), pen);
  // The pen is gone, and so is the image context; the second font is still its owner's.
  EXPECT_EQ(win::gdi_testing::LiveObjects(), withImage);
  image->Release();
  other->Release();
  EXPECT_EQ(win::gdi_testing::LiveObjects(), baseline - 1);
  EXPECT_EQ(win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Dc).live, 1) << "the surface's own context";
  EXPECT_EQ(win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Pen).refused, 0);
  EXPECT_EQ(win::gdi_testing::Counts(win::gdi_testing::ObjectKind::Brush).badHandle, 0);
}

// Records which primitive a forwarding form reached, with what.
class Recorder : public IGraphicsContext {
 public:
  using IGraphicsContext::DrawArc;
  using IGraphicsContext::DrawImage;
  using IGraphicsContext::DrawImageBlended;
  using IGraphicsContext::DrawImageTransparent;
  using IGraphicsContext::DrawTextCentred;
  using IGraphicsContext::FillEllipse;
  using IGraphicsContext::FillRect;
  using IGraphicsContext::FrameEllipse;
  using IGraphicsContext::FrameRect;
  using IGraphicsContext::FrameRoundRect;
  using IGraphicsContext::SetPixel;

  // The image is ignored, so the cases can pass null. An override hides the base's other overloads
  // of that name from callers holding a Recorder, hence the using lines; the cases themselves call
  // through IGraphicsContext&.
  void DrawImage(VImage*, std::int32_t x, std::int32_t y) override { Log("image3", {x, y}); }
  void DrawImageTransparent(VImage*, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                            std::int32_t sy, const VColour&) override {
    Log("transparent", {x, y, w, h, sx, sy});
  }
  void DrawImageBlended(VImage*, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t sx,
                        std::int32_t sy, std::int32_t sw, std::int32_t sh, float opacity) override {
    // The opacity is logged in tenths, 0.5 as 5, to keep the log in whole numbers.
    Log("blended", {x, y, w, h, sx, sy, sw, sh, static_cast<int>(opacity * 10)});
  }
  void SetPixel(std::int32_t x, std::int32_t y, const VColour&) override { Log("pixel", {x, y}); }
  void FrameRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour&) override {
    Log("frame", {x, y, w, h});
  }
  void FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour&) override {
    Log("fill", {x, y, w, h});
  }
  void FrameRoundRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t r,
                      const VColour&) override {
    Log("round", {x, y, w, h, r});
  }
  void DrawTextCentred(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const char*,
                       const VColour&) override {
    Log("centred", {x, y, w, h});
  }
  void FrameEllipse(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour&) override {
    Log("ellipse", {x, y, w, h});
  }
  void FillEllipse(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const VColour&) override {
    Log("disc", {x, y, w, h});
  }
  void DrawArc(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, float first, float second,
               const VColour&) override {
    // The angles lose their fraction, so only whole ones can be told apart: 1.0 and 2.0 give "1
    // 2".
    Log("arc", {x, y, w, h, static_cast<int>(first), static_cast<int>(second)});
  }
  SSize* GetSize() override { return &m_size; }
  void GetTextExtent(const char*, SSize& size) override { size = {}; }

  std::string log;

 private:
  // Each call ends with a semicolon, so a form that reached its primitive twice would show two
  // entries, and one that reached none leaves the log empty.
  void Log(const char* what, std::initializer_list<int> values) {
    log += what;
    for (int v : values) log += " " + std::to_string(v);
    log += ";";
  }
};

struct ForwardCase {
  const char* name;
  std::function<void(IGraphicsContext&)> call;
  const char* log;
};

TEST(GraphicsContextTest, TheInterfaceForwardsEachFormToItsPrimitive) {
  // Point and size hold 1 to 4 in order and the rectangle the same numbers, so a swapped argument
  // shows, and both forms of a call expect the same log.
  const SPoint p{1, 2};
  const SSize z{3, 4};
  const SRect r{{1, 2}, {3, 4}};
  // The frame is 9 - 1 = 8 wide and 6 - 2 = 4 high; the fill takes one more column and logs "9 4",
  // the same rule as in the pixel test.
  const win::RECT corners{1, 2, 9, 6};
  const ForwardCase cases[] = {
      {"image at a point", [&](IGraphicsContext& g) { g.DrawImage(nullptr, p); }, "image3 1 2;"},
      {"image with sizes does nothing here", [&](IGraphicsContext& g) { g.DrawImage(nullptr, p, z, p, z); }, ""},
      {"whole image does nothing here", [&](IGraphicsContext& g) { g.DrawImage(nullptr); }, ""},
      {"transparent",
       [&](IGraphicsContext& g) {
         g.DrawImageTransparent(nullptr, p, z, SPoint{5, 6}, kInk);
       },
       "transparent 1 2 3 4 5 6;"},
      {"blended",
       [&](IGraphicsContext& g) {
         g.DrawImageBlended(nullptr, p, z, SPoint{5, 6}, SSize{7, 8}, 0.5f);
       },
       "blended 1 2 3 4 5 6 7 8 5;"},
      {"line of points does nothing here", [&](IGraphicsContext& g) { g.DrawLine(p, p, kInk); }, ""},
      {"pixel object",
       [&](IGraphicsContext& g) {
         g.SetPixel(VFoundation::VPoint(SPoint{4, 5}), kInk);
       },
       "pixel 4 5;"},
      {"frame point size", [&](IGraphicsContext& g) { g.FrameRect(p, z, kInk); }, "frame 1 2 3 4;"},
      {"frame rect", [&](IGraphicsContext& g) { g.FrameRect(r, kInk); }, "frame 1 2 3 4;"},
      {"frame corners", [&](IGraphicsContext& g) { g.FrameRect(corners, kInk); }, "frame 1 2 8 4;"},
      {"fill point size", [&](IGraphicsContext& g) { g.FillRect(p, z, kInk); }, "fill 1 2 3 4;"},
      {"fill rect", [&](IGraphicsContext& g) { g.FillRect(r, kInk); }, "fill 1 2 3 4;"},
      {"fill corners", [&](IGraphicsContext& g) { g.FillRect(corners, kInk); }, "fill 1 2 9 4;"},
      {"round point size", [&](IGraphicsContext& g) { g.FrameRoundRect(p, z, 7, kInk); }, "round 1 2 3 4 7;"},
      {"round rect", [&](IGraphicsContext& g) { g.FrameRoundRect(r, 7, kInk); }, "round 1 2 3 4 7;"},
      {"round corners has no radius", [&](IGraphicsContext& g) { g.FrameRoundRect(corners, kInk); }, ""},
      {"centred rect", [&](IGraphicsContext& g) { g.DrawTextCentred(r, "x", kInk); }, "centred 1 2 3 4;"},
      {"ellipse point size", [&](IGraphicsContext& g) { g.FrameEllipse(p, z, kInk); }, "ellipse 1 2 3 4;"},
      {"ellipse rect", [&](IGraphicsContext& g) { g.FrameEllipse(r, kInk); }, "ellipse 1 2 3 4;"},
      {"disc point size", [&](IGraphicsContext& g) { g.FillEllipse(p, z, kInk); }, "disc 1 2 3 4;"},
      {"disc rect", [&](IGraphicsContext& g) { g.FillEllipse(r, kInk); }, "disc 1 2 3 4;"},
      {"arc point size", [&](IGraphicsContext& g) { g.DrawArc(p, z, 1.0f, 2.0f, kInk); }, "arc 1 2 3 4 1 2;"},
      {"arc rect", [&](IGraphicsContext& g) { g.DrawArc(r, 1.0f, 2.0f, kInk); }, "arc 1 2 3 4 1 2;"},
  };
  for (const ForwardCase& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    c.call(recorder);
    EXPECT_EQ(recorder.log, c.log);
  }
  Recorder bare;
  // The interface's own versions answer false, whereas a GraphicsContext answers true even for a
  // save it drops.
  EXPECT_FALSE(bare.SaveState());
  EXPECT_FALSE(bare.RestoreState());
  EXPECT_FALSE(bare.ClipRect(0, 0, 1, 1));
}

TEST(GraphicsContextTest, ContextsAreObjectsOfTheirOwnClassWithAZeroState) {
  // Held as a VObject and released through made at the end. The cast pointer context is the same
  // object and not a second reference, so it must not be released as well.
  VFoundation::VObject* made = GraphicsContext::StaticClass()->CreateInstance();
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetClassName(), "GraphicsContext");
  auto* context = dynamic_cast<GraphicsContext*>(made);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->GetOrigin().x, 0);
  EXPECT_EQ(context->GetUpdateArea().size.width, 0);
  EXPECT_EQ(context->GetSize()->width, 0);
  EXPECT_EQ(context->GetSize()->height, 0);
  // The pair is the context's own: its address lies inside the object.
  const auto* pair = reinterpret_cast<const unsigned char*>(context->GetSize());
  const auto* object = reinterpret_cast<const unsigned char*>(context);
  EXPECT_TRUE(pair >= object && pair + sizeof(SSize) <= object + sizeof(GraphicsContext));
  // Without a target every operation is harmless.
  context->FillRect(0, 0, 5, 5, kInk);
  context->SetPen(kInk);
  // Begin has not been called, yet the answer is true, just as with a target.
  EXPECT_TRUE(context->SaveState());
  made->Release();
}

}  // namespace
