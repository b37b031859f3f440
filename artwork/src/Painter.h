#pragma once
// Drawing helpers on one cairo image surface: the few shapes and texts every picture is
// made of, in one palette, so that all pictures look like one product.
#include <cairo.h>

#include <cstdint>
#include <string>

struct Rgb {
  double r, g, b;
};

constexpr Rgb Hex(std::uint32_t v) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

enum class Align { kLeft, kCentre, kRight };

class Painter {
 public:
  // A picture of width x height drawn `scale` times as large (a desktop icon's sizes from
  // one table row); every coordinate the drawing uses stays the table's.
  Painter(int width, int height, double scale = 1);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  cairo_t* Cairo() { return cr_; }
  cairo_surface_t* Surface() { return surface_; }

  void Fill(double x, double y, double w, double h, Rgb colour);
  void RoundFill(double x, double y, double w, double h, double radius, Rgb colour);
  // A rounded box with a vertical gradient from `top` to `bottom` and a 1-pixel border.
  void Box(double x, double y, double w, double h, double radius, Rgb top, Rgb bottom, Rgb border);
  void Frame(double x, double y, double w, double h, double radius, Rgb border, double lineWidth = 1);
  void Line(double x0, double y0, double x1, double y1, Rgb colour, double lineWidth = 1);
  void Disc(double cx, double cy, double radius, Rgb colour);
  // A filled triangle pointing down (a menu's arrow) or right (a flow's arrow).
  void ArrowDown(double cx, double cy, double size, Rgb colour);
  void ArrowRight(double cx, double cy, double size, Rgb colour);
  // Text in the box, shrunk until it fits its width; the baseline is centred vertically.
  void Text(const std::string& text, double x, double y, double w, double h, double size, bool bold, Align align,
            Rgb colour);
  // Text turned a quarter anticlockwise, centred in the box.
  void UpText(const std::string& text, double x, double y, double w, double h, double size, bool bold, Rgb colour);
  // An exact pixel-aligned rectangle in a given 8-bit colour.
  void Exact(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);

  // 0x00RRGGBB of a pixel once drawing is done.
  std::uint32_t Pixel(int x, int y);

 private:
  double FitSize(const std::string& text, double w, double size, bool bold);

  int width_, height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};
