#pragma once
// A memory bitmap filled with one paper colour, with a graphics context begun on it, for
// checking what widgets draw by their pixels.
#include <algorithm>

#include "GraphicsContext.h"
#include "VColour.h"
#include "win/gdi.h"

namespace ctrltest {

struct Ink {
  int left, top, right, bottom;  // right and bottom outside; left > right when none
};

class Surface {
 public:
  Surface(int width, int height, const VFoundation::VColour& paper) : width(width), height(height), paper(paper) {
    win::HDC screen = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    dc = win::CreateCompatibleDC(screen);
    bitmap = win::CreateCompatibleBitmap(screen, width, height);
    win::DeleteDC(screen);
    old = win::SelectObject(dc, bitmap);
    win::HBRUSH brush = win::CreateSolidBrush(paper.ToCOLORREF());
    win::RECT all{0, 0, width, height};
    win::FillRect(dc, &all, brush);
    win::DeleteObject(brush);
    context.Begin(nullptr, dc);
  }
  ~Surface() {
    context.End();
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::DeleteObject(bitmap);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  bool Is(int x, int y, const VFoundation::VColour& c) const { return win::GetPixel(dc, x, y) == c.ToCOLORREF(); }
  // The bounding box of every pixel that is not paper, and whether all of them are `colour`.
  Ink Inked(const VFoundation::VColour& colour, bool* allOfIt) const {
    Ink box{width, height, -1, -1};
    *allOfIt = true;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (!Is(x, y, paper)) {
          if (!Is(x, y, colour)) *allOfIt = false;
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
        }
    return box;
  }

  int width, height;
  VFoundation::VColour paper;
  win::HDC dc;
  win::HBITMAP bitmap;
  win::HGDIOBJ old;
  VCtrl::GraphicsContext context;
};

}  // namespace ctrltest
