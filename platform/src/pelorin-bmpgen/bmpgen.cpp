// Writes a placeholder picture as a 24-bit uncompressed BMP: sub-images stacked from the
// top, each with its own fill, a label and a marker a test can read back.
//   pelorin-bmpgen <out.bmp> <id> <width> <height> <images> <label> [--hotspot l,t,r,b,value]...
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Edges are measured from the top left of each sub-image; right and bottom lie just outside the
// rectangle.
struct Spot {
  int left, top, right, bottom, value;
};

// BMP numbers are little-endian; writing byte by byte keeps the result independent of the host's
// byte order.
void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A fill that is never white and differs between neighbouring images.
void Fill(unsigned seed, double& r, double& g, double& b) {
  // The product wraps at 32 bits. The multiplier is odd, so seeds one apart always differ in the
  // low seven bits, and therefore in red.
  seed = seed * 2654435761u;
  // The masked part is 0 to 127, so each channel lies between 40 and 167 of 255.
  r = (40 + (seed & 0x7F)) / 255.0;
  g = (40 + ((seed >> 8) & 0x7F)) / 255.0;
  b = (40 + ((seed >> 16) & 0x7F)) / 255.0;
}

// Paints a 3 by 3 block carrying two numbers in red and green beside a fixed blue. Only the low
// byte of each number survives: 300 is stored as 44.
void Marker(cairo_t* cr, int x, int y, int red, int green) {
  cairo_set_source_rgb(cr, (red & 0xFF) / 255.0, (green & 0xFF) / 255.0, 0xA5 / 255.0);
  cairo_rectangle(cr, x, y, 3, 3);
  cairo_fill(cr);
}

// Exit status 2 means bad arguments, 1 a failed write.
int Usage() {
  std::fprintf(stderr,
               "usage: pelorin-bmpgen <out.bmp> <id> <width> <height> <images> <label> [--hotspot l,t,r,b,value]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) return Usage();
  std::string out = argv[1];
  int id = std::atoi(argv[2]), width = std::atoi(argv[3]), height = std::atoi(argv[4]), images = std::atoi(argv[5]);
  std::string label = argv[6];
  std::vector<Spot> spots;
  for (int i = 7; i < argc; ++i) {
    Spot s{};
    // The bounds test comes first, so ++i in the next operand can step onto the hotspot's value.
    if (std::string(argv[i]) != "--hotspot" || i + 1 >= argc ||
        std::sscanf(argv[++i], "%d,%d,%d,%d,%d", &s.left, &s.top, &s.right, &s.bottom, &s.value) != 5) {
      return Usage();
    }
    spots.push_back(s);
  }
  // More images than rows would make step 0.
  if (width <= 0 || height <= 0 || images <= 0 || images > height || width > 32768 || height > 32768) return Usage();
  // Ids above 10000 are marked without that offset: 10005 gives 5.
  int red = id > 10000 ? id - 10000 : id;
  int step = height / images;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  // Without antialiasing, pixels hold exactly the colour set, which reading a marker back depends
  // on.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (int i = 0; i < images; ++i) {
    int top = i * step;
    // The last image takes the rows left by the division: height 10 with 3 images gives 3, 3 and
    // 4.
    int h = i == images - 1 ? height - top : step;
    double r, g, b;
    // Each id has 64 seeds before the next id's begin: id 3 starts at 192, id 4 at 256.
    Fill(static_cast<unsigned>(id * 64 + i), r, g, b);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_rectangle(cr, 0, top, width, h);
    cairo_fill(cr);
    for (const Spot& s : spots) {
      Fill(static_cast<unsigned>(id * 64 + i + 0x5000 + s.value), r, g, b);
      cairo_set_source_rgb(cr, r, g, b);
      cairo_rectangle(cr, s.left, top + s.top, s.right - s.left, s.bottom - s.top);
      cairo_fill(cr);
    }
    // The label goes to the right of the marker, in black, cut to the image.
    cairo_save(cr);
    cairo_rectangle(cr, 5, top, width - 5, h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    double size = h < 14 ? h : 11;
    cairo_set_font_size(cr, size);
    // The y given is the text's baseline; for h 20 and size 11 it is top + 13.85.
    cairo_move_to(cr, 6, top + (h + size * 0.7) / 2);
    cairo_show_text(cr, (label + " " + std::to_string(i)).c_str());
    cairo_restore(cr);
    // The block sits one pixel in and is three wide, so it needs four pixels each way.
    if (width >= 4 && h >= 4) Marker(cr, 1, top + 1, red, i);
    // Markers are drawn last, so neither the label nor a hotspot fill of this image covers them.
    for (const Spot& s : spots)
      if (s.right - s.left >= 4 && s.bottom - s.top >= 4) Marker(cr, s.left + 1, top + s.top + 1, red, s.value);
  }
  cairo_destroy(cr);
  // Cairo must finish pending drawing before the pixels are read directly.
  cairo_surface_flush(surface);

  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // BMP rows are padded to a multiple of four bytes: width 5 has 15 bytes of colour and takes 16.
  std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  std::uint32_t imageSize = rowBytes * static_cast<std::uint32_t>(height);
  std::string bmp;
  bmp += "BM";
  Put32(bmp, 14 + 40 + imageSize);
  Put32(bmp, 0);
  Put32(bmp, 14 + 40);
  Put32(bmp, 40);
  Put32(bmp, static_cast<std::uint32_t>(width));
  Put32(bmp, static_cast<std::uint32_t>(height));
  Put16(bmp, 1);
  Put16(bmp, 24);
  Put32(bmp, 0);
  Put32(bmp, imageSize);
  Put32(bmp, 2835);
  Put32(bmp, 2835);
  Put32(bmp, 0);
  Put32(bmp, 0);
  // A positive height in the header means bottom-up rows, so the last one is written first.
  for (int y = height - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      // An RGB24 pixel is a native 32-bit number with blue lowest, so going upwards gives the
      // blue, green, red order BMP expects.
      bmp += static_cast<char>(row[x] & 0xFF);
      bmp += static_cast<char>((row[x] >> 8) & 0xFF);
      bmp += static_cast<char>((row[x] >> 16) & 0xFF);
    }
    bmp.append(rowBytes - static_cast<std::uint32_t>(width) * 3, '\0');
  }
  cairo_surface_destroy(surface);
  // Everything of cairo is gone: let it and fontconfig free their caches.
  cairo_debug_reset_static_data();
  FcFini();
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
  if (!file) {
    std::fprintf(stderr, "pelorin-bmpgen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
