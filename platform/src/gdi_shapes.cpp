// Lines, shapes, pixels and fills. Shapes are built as coverage masks of their bounding
// box (right and bottom outside): the pen takes the rim of the mask, the brush the rest.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <numbers>
#include <vector>

#include "gdi_raster.h"

namespace win::gdi {

namespace {

// Draws into a device context with the pen, brush and modes it holds. The shape calls resolve the
// handle, build a Canvas, stop early if it is not valid, then compute a mask and apply it. Their
// box is normalised, cut to what can show and tested at pixel centres before the mask goes to the
// painter that splits rim from inside. Lines and polygon outlines go through a path stroker, which
// plots thin pens pixel by pixel and lets cairo render wide ones. Rectangle fills, frames,
// inversion, single pixels and flood fills do not use the context's mixing mode.
struct Tools {
  std::shared_ptr<Dc> dc;
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
};

// Only dc tells whether the handle was found. Pen and brush may be null even then, which is why
// HasPen and HasBrush come before each use of them.
Tools ToolsOf(HDC handle) {
  Tools t;
  t.dc = LookupDc(handle);
  if (!t.dc) return t;
  t.pen = LookupAs<Pen>(t.dc->state.pen, ObjectKind::Pen);
  t.brush = LookupAs<Brush>(t.dc->state.brush, ObjectKind::Brush);
  return t;
}

bool HasPen(const Tools& t) { return t.pen && !t.pen->Null(); }
bool HasBrush(const Tools& t) { return t.brush && !t.brush->Null(); }

// An all-zero mask placed at the box's top-left corner. An inverted box gives size 0, and each
// side stops at 32768, which bounds the allocation.
Mask Blank(const RECT& box) {
  Mask m;
  m.x0 = box.left;
  m.y0 = box.top;
  m.width = std::clamp<LONG>(box.right - box.left, 0, 32768);
  m.height = std::clamp<LONG>(box.bottom - box.top, 0, 32768);
  m.a.assign(static_cast<std::size_t>(m.width) * m.height, 0);
  return m;
}

// The mask shrunk by `times` pixels along 4-neighbour edges.
Mask Erode(const Mask& m, int times) {
  Mask cur = m;
  for (int i = 0; i < times; ++i) {
    // Each pass reads cur and writes next, so a pixel cleared now does not turn its neighbour into
    // an edge within the same pass. Updating in place would eat far more than one layer.
    Mask next = cur;
    for (int y = 0; y < cur.height; ++y) {
      for (int x = 0; x < cur.width; ++x) {
        std::size_t k = static_cast<std::size_t>(y) * cur.width + x;
        if (!cur.a[k]) continue;
        // The border tests come first because they short-circuit the neighbour reads, which would
        // otherwise leave the row or the array. Pixels on the mask's own border count as edge, so
        // a full 5 x 5 mask eroded once keeps the middle 3 x 3.
        bool edge = x == 0 || y == 0 || x == cur.width - 1 || y == cur.height - 1 || !cur.a[k - 1] || !cur.a[k + 1] ||
                    !cur.a[k - cur.width] || !cur.a[k + cur.width];
        if (edge) next.a[k] = 0;
      }
    }
    cur = std::move(next);
  }
  return cur;
}

// Both masks must have been built for the same box: pixels are matched by index alone, not by x0
// and y0.
Mask Minus(Mask a, const Mask& b) {
  for (std::size_t k = 0; k < a.a.size(); ++k)
    if (b.a[k]) a.a[k] = 0;
  return a;
}

// Runs of a styled cosmetic pen: on, off, on, off ...
const std::vector<int>* DashPattern(int style) {
  // Each list has an even number of entries, so even positions stay drawn and odd ones blank when
  // the pattern wraps round.
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH:
      return &dash;
    case PS_DOT:
      return &dot;
    case PS_DASHDOT:
      return &dashDot;
    case PS_DASHDOTDOT:
      return &dashDotDot;
    // Null means an unbroken line; StrokePath then skips the run counting.
    default:
      return nullptr;
  }
}

// Every pixel of the line from (x0, y0) towards (x1, y1), the last one left out.
template <class F>
void LinePixels(int x0, int y0, int x1, int y1, F&& plot) {
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // Integer error stepping: from (0, 0) to (3, 1) err starts at 2, plot gets (0, 0), (1, 0) and
  // (2, 1), and the loop ends on reaching (3, 1). Equal end points plot nothing.
  int err = dx - dy;
  int x = x0, y = y0;
  while (x != x1 || y != y1) {
    plot(x, y);
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

// Draws the open path with the context's pen; a closed path repeats its first point.
void StrokePath(const Tools& t, const Canvas& canvas, const std::vector<POINT>& points) {
  if (!HasPen(t) || points.size() < 2) return;
  const Pen& pen = *t.pen;
  std::uint32_t colour = ToPixel(pen.colour);
  int rop = t.dc->state.rop2;
  if (pen.width <= 1) {
    const std::vector<int>* pattern = DashPattern(pen.style);
    // run and left live outside the segment loop, so a dash continues round a corner instead of
    // restarting at each point.
    std::size_t run = 0;
    int left = pattern ? (*pattern)[0] : 0;
    // Gaps get the background colour only in OPAQUE mode; otherwise the pixels under them stay as
    // they are.
    bool gapsOpaque = t.dc->state.bkMode == OPAQUE;
    std::uint32_t gap = ToPixel(t.dc->state.bkColour);
    for (std::size_t i = 1; i < points.size(); ++i) {
      LinePixels(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, [&](int x, int y) {
        bool on = !pattern || run % 2 == 0;
        if (on)
          canvas.Plot(x, y, colour, rop);
        else if (gapsOpaque)
          canvas.Plot(x, y, gap, rop);
        // With {18, 6}, left reaches 0 after 18 pixels, run moves to 1 and left becomes 6 for the
        // gap.
        if (pattern && --left == 0) {
          run = (run + 1) % pattern->size();
          left = (*pattern)[run];
        }
      });
    }
    return;
  }
  RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const POINT& p : points) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  // Half the width plus two pixels leaves room for round caps and joins, and the extra 1 turns the
  // inclusive maximum into an outside edge. Width 5 gives grow 4, so x from 10 to 20 becomes a box
  // from 6 to 25.
  int grow = pen.width / 2 + 2;
  box = RECT{box.left - grow, box.top - grow, box.right + grow + 1, box.bottom + grow + 1};
  Mask m = RenderMask(box, [&](cairo_t* cr) {
    cairo_set_line_width(cr, pen.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Whole numbers are pixel corners in cairo; adding 0.5 runs the stroke through pixel centres.
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
    cairo_stroke(cr);
  });
  canvas.Apply(m, colour, rop);
}

// Brush inside, pen on a rim as wide as the pen.
void PaintShape(const Tools& t, const Canvas& canvas, const Mask& shape) {
  int rop = t.dc->state.rop2;
  if (HasPen(t)) {
    // Inside and rim are disjoint, so a mixing mode such as XOR is applied once to each pixel.
    // Where the shape is no thicker than twice the pen, the inside is empty and the pen takes
    // everything.
    Mask inner = Erode(shape, std::max(1, t.pen->width));
    if (HasBrush(t)) canvas.Apply(inner, ToPixel(t.brush->colour), rop);
    canvas.Apply(Minus(shape, inner), ToPixel(t.pen->colour), rop);
  } else if (HasBrush(t)) {
    canvas.Apply(shape, ToPixel(t.brush->colour), rop);
  }
}

// Shapes drawn without a pen lose their last column and row, as on the original platform.
RECT ShapeBox(const Tools& t, int left, int top, int right, int bottom) {
  // Corners may come in either order. From 0 to 10 with a pen, columns 0 to 9 are covered; without
  // one, right becomes 9 and column 8 is the last.
  RECT box{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (!HasPen(t)) {
    box.right -= 1;
    box.bottom -= 1;
  }
  return box;
}

// The ellipse inscribed in a box. Centre and radii are doubles because an odd box size puts the
// centre on half a pixel.
struct EllipseGeometry {
  double cx, cy, rx, ry;
  explicit EllipseGeometry(const RECT& box)
      : cx((box.left + box.right) / 2.0),
        cy((box.top + box.bottom) / 2.0),
        rx((box.right - box.left) / 2.0),
        ry((box.bottom - box.top) / 2.0) {}
  bool Inside(int x, int y) const {
    // Caught before the division; a box of no width or height holds no pixel.
    if (rx <= 0 || ry <= 0) return false;
    // Pixel centres are tested. In a 4 x 4 box at the origin, (0, 0) gives 0.5625 + 0.5625 and
    // lies outside, while (1, 0) gives 0.0625 + 0.5625 and lies inside.
    double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  }
};

// Counter-clockwise on screen from the ray through (xs, ys) to the ray through (xe, ye).
struct Sector {
  double start, span;
  Sector(double cx, double cy, int xs, int ys, int xe, int ye) {
    // Screen y runs down, so it is negated to make the angles grow counter-clockwise.
    start = std::atan2(-(ys - cy), xs - cx);
    double end = std::atan2(-(ye - cy), xe - cx);
    // Two added turns keep the argument of fmod positive, since fmod would keep a minus sign. From
    // straight up to straight right, -90 degrees becomes 270.
    span = std::fmod(end - start + 4 * std::numbers::pi, 2 * std::numbers::pi);
    // Coinciding rays mean the full turn, not an empty sector.
    if (span <= 1e-9) span = 2 * std::numbers::pi;
  }
  bool Contains(double cx, double cy, int x, int y) const {
    double a = std::atan2(-(y + 0.5 - cy), x + 0.5 - cx);
    // Measured from start with the same wrap as span, so a sector crossing the angle where atan2
    // jumps needs no special case.
    double d = std::fmod(a - start + 4 * std::numbers::pi, 2 * std::numbers::pi);
    return d <= span;
  }
};

// The part of a shape's box that can land on the canvas: the drawable area widened by
// the pen, so that eroding the cut mask marks no false edge on a drawable pixel. A shape
// far larger than the canvas (a control tens of thousands of pixels wide) is then
// rasterised only where it shows.
RECT Reach(const Canvas& canvas, const Tools& t, const RECT& box) {
  // Grows into the bounding box of the non-empty rectangles, which may also cover gaps between
  // them.
  RECT area{0, 0, 0, 0};
  bool any = false;
  for (const RECT& r : canvas.Area()) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    area = any ? RECT{std::min(area.left, r.left), std::min(area.top, r.top), std::max(area.right, r.right),
                      std::max(area.bottom, r.bottom)}
               : r;
    any = true;
  }
  // With nothing drawable, an empty box makes ShapeMask return a mask without pixels.
  if (!any) return RECT{box.left, box.top, box.left, box.top};
  // Erode counts the cut as an edge and eats one layer per pen pixel, so the margin must exceed
  // the pen width. With width 3 and an area ending at 800, the cut falls at 804, the false rim
  // takes columns 801 to 803, and 799 stays correct.
  const LONG margin = (HasPen(t) ? std::max(1, t.pen->width) : 0) + 1;
  RECT out{std::max(box.left, area.left - margin), std::max(box.top, area.top - margin),
           std::min(box.right, area.right + margin), std::min(box.bottom, area.bottom + margin)};
  // A box wholly off the area would come out inverted; it is collapsed to zero size instead.
  out.right = std::max(out.right, out.left);
  out.bottom = std::max(out.bottom, out.top);
  return out;
}

// Calls inside with canvas coordinates, not mask offsets, so the geometry tests do not depend on
// how Reach cut the box.
template <class Inside>
Mask ShapeMask(const RECT& box, Inside&& inside) {
  Mask m = Blank(box);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      if (inside(x + box.left, y + box.top)) m.a[static_cast<std::size_t>(y) * m.width + x] = 255;
  return m;
}

// Arc is drawn by the pen alone; Pie and Chord are closed areas that the brush fills as well.
enum class ArcKind { Arc, Pie, Chord };

BOOL ArcShape(HDC handle, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, ArcKind kind) {
  Tools t = ToolsOf(handle);
  if (!t.dc) return FALSE;
  Canvas canvas(*t.dc);
  if (!canvas.Valid()) return TRUE;
  RECT box = kind == ArcKind::Arc
                 ? RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)}
                 : ShapeBox(t, left, top, right, bottom);
  EllipseGeometry e(box);
  Sector sector(e.cx, e.cy, xs, ys, xe, ye);
  if (kind == ArcKind::Arc) {
    if (!HasPen(t)) return TRUE;
    Mask ring = ShapeMask(Reach(canvas, t, box), [&](int x, int y) { return e.Inside(x, y); });
    // The rim is taken from the full ellipse and only then cut to the sector. Cutting first would
    // make Erode treat the two straight cuts as edges and draw them too, as it does for a pie.
    ring = Minus(ring, Erode(ring, t.pen->width));
    // Built from the same Reach box as ring, so the two masks match index by index.
    Mask arc = ShapeMask(Reach(canvas, t, box), [&](int x, int y) { return sector.Contains(e.cx, e.cy, x, y); });
    for (std::size_t k = 0; k < ring.a.size(); ++k)
      if (!arc.a[k]) ring.a[k] = 0;
    canvas.Apply(ring, ToPixel(t.pen->colour), t.dc->state.rop2);
    return TRUE;
  }
  // A chord keeps the side of the line from the start point to the end point that the
  // counter-clockwise arc lies on.
  double sx = xs - e.cx, sy = ys - e.cy, ex = xe - e.cx, ey = ye - e.cy;
  // ls is the length of the start ray measured in radii, so dividing by it moves the point onto
  // the ellipse. With rx 10 and a start point 20 to the right of the centre, ls is 2 and ax is cx
  // + 10. The 1e-9 floors prevent a division by zero for flat boxes or a point at the centre.
  double ls = std::hypot(sx / std::max(e.rx, 1e-9), sy / std::max(e.ry, 1e-9));
  double le = std::hypot(ex / std::max(e.rx, 1e-9), ey / std::max(e.ry, 1e-9));
  double ax = e.cx + sx / std::max(ls, 1e-9), ay = e.cy + sy / std::max(ls, 1e-9);
  double bx = e.cx + ex / std::max(le, 1e-9), by = e.cy + ey / std::max(le, 1e-9);
  Mask shape = ShapeMask(Reach(canvas, t, box), [&](int x, int y) {
    if (!e.Inside(x, y)) return false;
    if (kind == ArcKind::Pie) return sector.Contains(e.cx, e.cy, x, y);
    // Coinciding rays make a and b the same point, so there is no dividing line and the whole
    // ellipse is kept.
    if (sector.span >= 2 * std::numbers::pi - 1e-9) return true;
    double px = x + 0.5, py = y + 0.5;
    // Screen y runs down, so counter-clockwise points lie to the right of a -> b in screen terms.
    double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    return cross <= 0;
  });
  PaintShape(t, canvas, shape);
  return TRUE;
}

}  // namespace

}  // namespace win::gdi

namespace win {

using namespace gdi;

// Touches only the context's state, so it works without a valid canvas; previous may be null.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  auto d = LookupDc(dc);
  if (!d) return FALSE;
  if (previous) *previous = d->state.position;
  d->state.position = POINT{x, y};
  return TRUE;
}

// The position moves on even when nothing could be drawn, so later calls start from the right
// place. As a thin line omits its end pixel, a chain of calls plots each joint once, at the start
// of the next segment.
BOOL LineTo(HDC dc, int x, int y) {
  Tools t = ToolsOf(dc);
  if (!t.dc) return FALSE;
  Canvas canvas(*t.dc);
  if (canvas.Valid()) StrokePath(t, canvas, {t.dc->state.position, POINT{x, y}});
  t.dc->state.position = POINT{x, y};
  return TRUE;
}

// Neither reads nor moves the current position, unlike LineTo.
BOOL Polyline(HDC dc, const POINT* points, int count) {
  Tools t = ToolsOf(dc);
  if (!t.dc || !points || count < 2) return FALSE;
  Canvas canvas(*t.dc);
  if (canvas.Valid()) StrokePath(t, canvas, std::vector<POINT>(points, points + count));
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  Tools t = ToolsOf(dc);
  if (!t.dc || !points || count < 2) return FALSE;
  Canvas canvas(*t.dc);
  if (!canvas.Valid()) return TRUE;
  std::vector<POINT> path(points, points + count);
  if (HasBrush(t)) {
    RECT box{path[0].x, path[0].y, path[0].x, path[0].y};
    for (const POINT& p : path) {
      box.left = std::min(box.left, p.x);
      box.top = std::min(box.top, p.y);
      // Adding 1 brings the furthest point's own pixel into the box, whose right and bottom lie
      // outside.
      box.right = std::max(box.right, p.x + 1);
      box.bottom = std::max(box.bottom, p.y + 1);
    }
    bool winding = t.dc->state.polyFill == WINDING;
    Mask fill = RenderMask(box, [&](cairo_t* cr) {
      cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_move_to(cr, path[0].x, path[0].y);
      for (std::size_t i = 1; i < path.size(); ++i) cairo_line_to(cr, path[i].x, path[i].y);
      cairo_close_path(cr);
      cairo_fill(cr);
    });
    if (HasPen(t)) {
      // Leave the outline's pixels to the pen, so that a mixing mode meets each pixel once.
      Mask outline = Blank(box);
      std::vector<POINT> closed = path;
      closed.push_back(path[0]);
      for (std::size_t i = 1; i < closed.size(); ++i)
        LinePixels(closed[i - 1].x, closed[i - 1].y, closed[i].x, closed[i].y, [&](int x, int y) {
          int mx = x - outline.x0, my = y - outline.y0;
          if (mx >= 0 && my >= 0 && mx < outline.width && my < outline.height)
            outline.a[static_cast<std::size_t>(my) * outline.width + mx] = 255;
        });
      if (t.pen->width <= 1) fill = Minus(fill, outline);
    }
    canvas.Apply(fill, ToPixel(t.brush->colour), t.dc->state.rop2);
  }
  // The stroker takes an open path, so the first point is repeated to close it. It runs after the
  // fill, so that a wide pen covers the brush along the edge.
  path.push_back(path[0]);
  StrokePath(t, canvas, path);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Tools t = ToolsOf(dc);
  if (!t.dc) return FALSE;
  Canvas canvas(*t.dc);
  if (!canvas.Valid()) return TRUE;
  RECT box = ShapeBox(t, left, top, right, bottom);
  // Every pixel of the cut box is set; the frame comes from the erosion in PaintShape alone.
  PaintShape(t, canvas, ShapeMask(Reach(canvas, t, box), [](int, int) { return true; }));
  return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  Tools t = ToolsOf(dc);
  if (!t.dc) return FALSE;
  Canvas canvas(*t.dc);
  if (!canvas.Valid()) return TRUE;
  RECT box = ShapeBox(t, left, top, right, bottom);
  // Corner diameters lose their sign and are limited to the box, so each radius is at most half a
  // side and the clamp bounds below cannot cross.
  double rx = std::min<double>(std::abs(width), box.right - box.left) / 2.0;
  double ry = std::min<double>(std::abs(height), box.bottom - box.top) / 2.0;
  PaintShape(t, canvas, ShapeMask(Reach(canvas, t, box), [&](int x, int y) {
               double px = x + 0.5, py = y + 0.5;
               // (cx, cy) is the nearest point in the rectangle spanned by the corner centres. If
               // either coordinate is unchanged, the pixel lies in a straight part and belongs to
               // the shape; otherwise the corner ellipse decides. With both radii 10 and the box
               // at the origin, pixel (3, 3) gives 0.4225 twice and is in, (0, 0) gives 0.9025
               // twice and is out.
               double cx = std::clamp(px, box.left + rx, box.right - rx);
               double cy = std::clamp(py, box.top + ry, box.bottom - ry);
               if (rx <= 0 || ry <= 0 || (cx == px || cy == py)) return true;
               double dx = (px - cx) / rx, dy = (py - cy) / ry;
               return dx * dx + dy * dy <= 1.0;
             }));
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  Tools t = ToolsOf(dc);
  if (!t.dc) return FALSE;
  Canvas canvas(*t.dc);
  if (!canvas.Valid()) return TRUE;
  RECT box = ShapeBox(t, left, top, right, bottom);
  EllipseGeometry e(box);
  PaintShape(t, canvas, ShapeMask(Reach(canvas, t, box), [&](int x, int y) { return e.Inside(x, y); }));
  return TRUE;
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::Arc);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::Pie);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::Chord);
}

// Uses the brush passed in, not the selected one. A null brush object or an invalid canvas still
// returns 1; 0 is kept for handles that cannot be resolved and a missing rect.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  auto d = LookupDc(dc);
  auto b = LookupAs<Brush>(brush, ObjectKind::Brush);
  if (!d || !b || !rect) return 0;
  Canvas canvas(*d);
  if (canvas.Valid() && !b->Null()) canvas.Fill(*rect, ToPixel(b->colour), R2_COPYPEN);
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  auto d = LookupDc(dc);
  auto b = LookupAs<Brush>(brush, ObjectKind::Brush);
  if (!d || !b || !rect) return 0;
  Canvas canvas(*d);
  // A rectangle of no height would otherwise still get a top strip one pixel high.
  if (!canvas.Valid() || b->Null() || rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  std::uint32_t c = ToPixel(b->colour);
  const RECT& r = *rect;
  canvas.Fill(RECT{r.left, r.top, r.right, r.top + 1}, c, R2_COPYPEN);
  canvas.Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, c, R2_COPYPEN);
  // The side strips leave out the first and last row, as the full-width strips already hold the
  // corners.
  canvas.Fill(RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, c, R2_COPYPEN);
  canvas.Fill(RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, c, R2_COPYPEN);
  return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  auto d = LookupDc(dc);
  if (!d || !rect) return FALSE;
  Canvas canvas(*d);
  // R2_NOT inverts what is on the canvas and takes no source colour, so the 0 has no effect. A
  // second call with the same rectangle restores the pixels.
  if (canvas.Valid()) canvas.Fill(*rect, 0, R2_NOT);
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  auto d = LookupDc(dc);
  if (!d) return CLR_INVALID;
  Canvas canvas(*d);
  if (!canvas.Valid() || !canvas.Inside(x, y)) return CLR_INVALID;
  canvas.View().Write(x, y, ToPixel(colour));
  // Read back instead of echoing colour, so the caller learns what the surface holds, which can
  // differ on a mono surface.
  return ToColorRef(canvas.View().Read(x, y));
}

COLORREF GetPixel(HDC dc, int x, int y) {
  auto d = LookupDc(dc);
  if (!d) return CLR_INVALID;
  Canvas canvas(*d);
  if (!canvas.Valid() || !canvas.Inside(x, y)) return CLR_INVALID;
  return ToColorRef(canvas.View().Read(x, y));
}

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF colour, UINT type) {
  Tools t = ToolsOf(dc);
  if (!t.dc || (type != FLOODFILLSURFACE && type != FLOODFILLBORDER)) return FALSE;
  Canvas canvas(*t.dc);
  if (!canvas.Valid() || !canvas.Inside(x, y)) return FALSE;
  const PixelView& v = canvas.View();
  // On a mono surface the key is first reduced to black or white, so that it can equal a pixel
  // read back.
  std::uint32_t key = v.mono ? (ToMonoBit(ToPixel(colour)) ? 0xFFFFFFu : 0u) : ToPixel(colour);
  auto fills = [&](int px, int py) {
    bool same = v.Read(px, py) == key;
    // FLOODFILLSURFACE spreads over pixels equal to the key, FLOODFILLBORDER over the others until
    // it meets the key.
    return type == FLOODFILLSURFACE ? same : !same;
  };
  if (!fills(x, y)) return FALSE;
  // Tested after the start pixel, so a start that does not match fails with or without a brush.
  if (!HasBrush(t)) return TRUE;
  std::uint32_t paint = ToPixel(t.brush->colour);
  // Decide the whole area first, then paint: the paint colour may equal the key.
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(v.width) * v.height, 0);
  std::vector<POINT> area;
  std::deque<POINT> todo{POINT{x, y}};
  // Pixels are marked when queued, not when taken out; otherwise two neighbours could queue the
  // same one twice.
  seen[static_cast<std::size_t>(y) * v.width + x] = 1;
  while (!todo.empty()) {
    POINT p = todo.front();
    todo.pop_front();
    area.push_back(p);
    // Diagonal steps are left out, so the fill does not leak through a border whose pixels touch
    // only at corners.
    static constexpr std::array<std::array<int, 2>, 4> kSteps{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    for (auto [dx, dy] : kSteps) {
      int nx = p.x + dx, ny = p.y + dy;
      // Must precede the index: a negative nx or ny would select a wrong element of seen.
      if (nx < 0 || ny < 0 || nx >= v.width || ny >= v.height) continue;
      std::size_t k = static_cast<std::size_t>(ny) * v.width + nx;
      if (seen[k] || !canvas.Inside(nx, ny) || !fills(nx, ny)) continue;
      seen[k] = 1;
      todo.push_back(POINT{nx, ny});
    }
  }
  for (const POINT& p : area) v.Write(p.x, p.y, paint);
  return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF border) { return ExtFloodFill(dc, x, y, border, FLOODFILLBORDER); }

}  // namespace win
