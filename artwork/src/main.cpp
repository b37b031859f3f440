// Draws one of the products' pictures from the artwork tables and writes it as BMP, TGA
// or PNG (by the output's extension). A PNG may be drawn at another width in pixels, the
// height scaled alike (the programs' menu icons in the desktop's sizes).
//   pelorin-artwork <out.bmp|out.tga|out.png> quorvin <product name> <id> [<pixels>]
//   pelorin-artwork <out.bmp|out.tga|out.png> tolvane <id> [<pixels>]
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ImageFile.h"
#include "Painter.h"
#include "Picture.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pelorin-artwork <out> quorvin <product name> <id> [<pixels>]\n"
               "       pelorin-artwork <out> tolvane <id> [<pixels>]\n"
               "(a width in pixels only for a PNG)\n");
  return 2;
}

const Picture* Find(const std::vector<Picture>& table, int id) {
  for (const Picture& picture : table)
    if (picture.id == id) return &picture;
  return nullptr;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Draw(const std::string& out, const std::string& set, const std::string& product, int id, int pixels) {
  const Picture* picture = Find(set == "quorvin" ? QuorvinPictures() : TolvanePictures(), id);
  if (!picture) {
    std::fprintf(stderr, "pelorin-artwork: no picture %d in %s\n", id, set.c_str());
    return false;
  }
  Painter painter(picture->width, picture->height, pixels > 0 ? static_cast<double>(pixels) / picture->width : 1.0);
  if (set == "quorvin") {
    const int step = picture->height / picture->images;
    for (int image = 0; image < picture->images; ++image) {
      cairo_save(painter.Cairo());
      cairo_rectangle(painter.Cairo(), 0, image * step, picture->width, step);
      cairo_clip(painter.Cairo());
      DrawQuorvinImage(painter, *picture, product, image, image * step);
      cairo_restore(painter.Cairo());
    }
  } else {
    DrawTolvanePicture(painter, *picture);
  }
  const bool written = EndsWith(out, ".png")   ? WritePng(painter, out)
                       : EndsWith(out, ".tga") ? WriteTga(painter, out)
                                               : WriteBmp(painter, out);
  if (!written) std::fprintf(stderr, "pelorin-artwork: cannot write %s\n", out.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string out = argv[1];
  const std::string set = argv[2];
  // The arguments after the set's own: the picture's id, then a PNG's width if given.
  const int fixed = set == "quorvin" ? 5 : 4;
  if ((set != "quorvin" && set != "tolvane") || argc < fixed || argc > fixed + 1) return Usage();
  int pixels = 0;
  if (argc == fixed + 1) {
    pixels = std::atoi(argv[fixed]);
    if (pixels <= 0 || !EndsWith(out, ".png")) return Usage();
  }
  const bool ok = set == "quorvin" ? Draw(out, set, argv[3], std::atoi(argv[4]), pixels)
                                   : Draw(out, set, "", std::atoi(argv[3]), pixels);
  // Let cairo and fontconfig free their caches before the leak check at exit.
  cairo_debug_reset_static_data();
  FcFini();
  return ok ? 0 : 1;
}
