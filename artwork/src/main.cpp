// Draws one of the products' pictures from the artwork tables and writes it as BMP or
// TGA (by the output's extension).
//   pelorin-artwork <out.bmp|out.tga> quorvin <product name> <id>
//   pelorin-artwork <out.bmp|out.tga> tolvane <id>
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
               "usage: pelorin-artwork <out> quorvin <product name> <id>\n"
               "       pelorin-artwork <out> tolvane <id>\n");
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

bool Draw(const std::string& out, const std::string& set, const std::string& product, int id) {
  const Picture* picture = Find(set == "quorvin" ? QuorvinPictures() : TolvanePictures(), id);
  if (!picture) {
    std::fprintf(stderr, "pelorin-artwork: no picture %d in %s\n", id, set.c_str());
    return false;
  }
  Painter painter(picture->width, picture->height);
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
  const bool written = EndsWith(out, ".tga") ? WriteTga(painter, out) : WriteBmp(painter, out);
  if (!written) std::fprintf(stderr, "pelorin-artwork: cannot write %s\n", out.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string set = argv[2];
  bool ok = false;
  if (set == "quorvin" && argc == 5)
    ok = Draw(argv[1], set, argv[3], std::atoi(argv[4]));
  else if (set == "tolvane" && argc == 4)
    ok = Draw(argv[1], set, "", std::atoi(argv[3]));
  else
    return Usage();
  // Let cairo and fontconfig free their caches before the leak check at exit.
  cairo_debug_reset_static_data();
  FcFini();
  return ok ? 0 : 1;
}
