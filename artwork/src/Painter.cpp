/*
 * Draws filled and outlined shapes and fitted text on one cairo surface that the Painter owns.
 * Drawing coordinates go through the scale set in the constructor, but Pixel reads the surface's
 * own pixels unscaled. Colour, line width and font stay set on the shared context after a call, so
 * each method sets what it needs before drawing. Both text methods call FitSize first, because it
 * also selects the font they then measure and draw with.
 */
#include "Painter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kFace = "Liberation Sans";

void Source(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void RoundPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  // The radius is capped at half the shorter side so that the corners cannot overlap: a 10 x 4 box
  // with radius 5 gets 2.
  r = std::min({r, w / 2, h / 2});
  if (r <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Without a new sub-path cairo would join the current point to the first arc with a line. The
  // straight edges come from cairo linking each arc to the next.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace

// surface_ must stay declared before cr_, because members are initialised in declaration order and
// the context is created on the surface. width_ and height_ keep the unscaled size.
Painter::Painter(int width, int height, double scale)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::lround(width * scale)),
                                          static_cast<int>(std::lround(height * scale)))),
      cr_(cairo_create(surface_)) {
  cairo_scale(cr_, scale, scale);
  cairo_font_options_t* options = cairo_font_options_create();
  // Grey antialiasing and full hinting: crisp small text on any background.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
}

Painter::~Painter() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Painter::Fill(double x, double y, double w, double h, Rgb colour) {
  Source(cr_, colour);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_fill(cr_);
}

void Painter::RoundFill(double x, double y, double w, double h, double radius, Rgb colour) {
  Source(cr_, colour);
  RoundPath(cr_, x, y, w, h, radius);
  cairo_fill(cr_);
}

void Painter::Box(double x, double y, double w, double h, double radius, Rgb top, Rgb bottom, Rgb border) {
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.r, bottom.g, bottom.b);
  // A 1-pixel line is centred on its path, so the half-pixel inset makes it cover whole pixels
  // instead of blurring over two.
  RoundPath(cr_, x + 0.5, y + 0.5, w - 1, h - 1, radius);
  cairo_set_source(cr_, gradient);
  // Keeps the path so that the border is stroked along the very shape just filled.
  cairo_fill_preserve(cr_);
  cairo_pattern_destroy(gradient);
  Source(cr_, border);
  cairo_set_line_width(cr_, 1);
  cairo_stroke(cr_);
}

void Painter::Frame(double x, double y, double w, double h, double radius, Rgb border, double lineWidth) {
  // Half the line width keeps the stroke inside the box: with a width of 2 at x = 0 the path runs
  // at 1 and the line covers 0 to 2.
  const double inset = lineWidth / 2;
  RoundPath(cr_, x + inset, y + inset, w - lineWidth, h - lineWidth, radius);
  Source(cr_, border);
  cairo_set_line_width(cr_, lineWidth);
  cairo_stroke(cr_);
}

void Painter::Line(double x0, double y0, double x1, double y1, Rgb colour, double lineWidth) {
  Source(cr_, colour);
  cairo_set_line_width(cr_, lineWidth);
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  cairo_stroke(cr_);
}

void Painter::Disc(double cx, double cy, double radius, Rgb colour) {
  Source(cr_, colour);
  cairo_arc(cr_, cx, cy, radius, 0, 2 * M_PI);
  cairo_fill(cr_);
}

void Painter::ArrowDown(double cx, double cy, double size, Rgb colour) {
  Source(cr_, colour);
  cairo_move_to(cr_, cx - size, cy - size / 2);
  cairo_line_to(cr_, cx + size, cy - size / 2);
  cairo_line_to(cr_, cx, cy + size / 2);
  cairo_close_path(cr_);
  cairo_fill(cr_);
}

void Painter::ArrowRight(double cx, double cy, double size, Rgb colour) {
  Source(cr_, colour);
  cairo_move_to(cr_, cx - size / 2, cy - size);
  cairo_line_to(cr_, cx + size / 2, cy);
  cairo_line_to(cr_, cx - size / 2, cy + size);
  cairo_close_path(cr_);
  cairo_fill(cr_);
}

// Steps down by half a point until the advance fits w, stopping at 6, where the text may still be
// too wide. The chosen face and size stay selected on the context.
double Painter::FitSize(const std::string& text, double w, double size, bool bold) {
  cairo_select_font_face(cr_, kFace, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  for (; size > 6; size -= 0.5) {
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, text.c_str(), &e);
    if (e.x_advance <= w) break;
  }
  cairo_set_font_size(cr_, size);
  return size;
}

void Painter::Text(const std::string& text, double x, double y, double w, double h, double size, bool bold, Align align,
                   Rgb colour) {
  size = FitSize(text, w, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr_, text.c_str(), &e);
  double left = x;
  if (align == Align::kCentre) left = x + (w - e.x_advance) / 2;
  if (align == Align::kRight) left = x + w - e.x_advance;
  // Centre the cap height (about 0.72 of the size) in the box.
  const double baseline = std::round(y + (h + size * 0.72) / 2);
  // A clip can only be narrowed, so save and restore are needed to lift it again. It cuts off text
  // that is too wide even at the smallest size.
  cairo_save(cr_);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_clip(cr_);
  Source(cr_, colour);
  cairo_move_to(cr_, std::round(left), baseline);
  cairo_show_text(cr_, text.c_str());
  cairo_restore(cr_);
}

void Painter::UpText(const std::string& text, double x, double y, double w, double h, double size, bool bold,
                     Rgb colour) {
  // The text runs along the box's height, so the height limits its length, less 2 for a small
  // margin.
  size = FitSize(text, h - 2, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr_, text.c_str(), &e);
  cairo_save(cr_);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_clip(cr_);
  // Moves the origin to where the turned text starts: below the middle by half its length, and
  // right of the middle by half the cap height. With x = 0, w = 14 and size 10 that is (14 + 7.2)
  // / 2 = 10.6, rounded to 11.
  cairo_translate(cr_, std::round(x + (w + size * 0.72) / 2), std::round(y + (h + e.x_advance) / 2));
  cairo_rotate(cr_, -M_PI / 2);
  Source(cr_, colour);
  cairo_move_to(cr_, 0, 0);
  cairo_show_text(cr_, text.c_str());
  cairo_restore(cr_);
}

void Painter::Exact(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  cairo_save(cr_);
  // Without antialiasing a pixel is either painted in full or left alone, so no blended colours
  // appear at the edges.
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr_, r / 255.0, g / 255.0, b / 255.0);
  cairo_rectangle(cr_, x, y, w, h);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

// Takes surface pixels and checks no bounds, so the caller must stay inside the picture. Rows are
// found by stride, which may exceed the width, and the mask drops the byte that RGB24 leaves
// undefined.
std::uint32_t Painter::Pixel(int x, int y) {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
}
