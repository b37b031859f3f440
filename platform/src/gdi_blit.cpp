// Block transfers: raster codes, colour and monochrome conversions, stretching, colour
// keys and blending, all clipped to the destination's clip and surface.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi_raster.h"

namespace win::gdi {

namespace {

// Bit i of the index is the result for pattern*4 + source*2 + destination, so the source matters
// only if bits two apart differ: 0 and 2, 1 and 3, 4 and 6, 5 and 7. 0xCC gives 0x33 and needs a
// source; 0xF0 gives 0 and does not.
bool UsesSource(unsigned index) { return ((index >> 2) ^ index) & 0x33; }

// The source block as the destination sees it: 32-bit words (alpha byte kept for colour
// sources), monochrome turned into the destination's colours and the other way round.
struct SourceBlock {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> px;
  // Unchecked; the coordinates come from Map, which stays inside the block.
  std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * width + x]; }
};

// The block is complete before the first destination write, so a transfer within one bitmap may
// overlap itself. Positions outside the source surface keep the initial 0.
SourceBlock TakeSource(const Dc& src, const Dc& dst, int sx, int sy, int sw, int sh, bool destMono) {
  SourceBlock block;
  block.width = sw;
  block.height = sh;
  block.px.assign(static_cast<std::size_t>(sw) * sh, 0);
  PixelView v = src.Target();
  if (!v.Valid()) return block;
  // Mono to colour uses the destination's colours, set bits taking the background and clear bits
  // the text colour. Colour to mono uses the source's background colour instead.
  std::uint32_t one = ToPixel(dst.state.bkColour), zero = ToPixel(dst.state.textColour);
  std::uint32_t srcKey = ToPixel(src.state.bkColour);
  for (int y = 0; y < sh; ++y) {
    int py = sy + y;
    if (py < 0 || py >= v.height) continue;
    for (int x = 0; x < sw; ++x) {
      int px = sx + x;
      if (px < 0 || px >= v.width) continue;
      std::uint32_t value;
      if (v.mono) {
        bool bit = v.Row8(py)[px] != 0;
        value = destMono ? (bit ? 0xFFFFFFu : 0u) : (bit ? one : zero);
      } else {
        value = v.Row32(py)[px];
        // The alpha byte is left out of the comparison. With a white source background, white
        // pixels become set bits and all others clear ones.
        if (destMono) value = (value & 0xFFFFFFu) == srcKey ? 0xFFFFFFu : 0u;
      }
      block.px[static_cast<std::size_t>(y) * sw + x] = value;
    }
  }
  return block;
}

struct Placement {
  int x, y, w, h;  // destination, normalised
  int sx, sy, sw, sh;
  bool flipX, flipY;
};

// A negative extent mirrors the span: it then starts at origin + extent.
void Unmirror(int& origin, int& extent, bool& flip) {
  if (extent >= 0) return;
  origin += extent;
  extent = -extent;
  // Toggled rather than set, so mirroring both source and destination cancels out. Origin 10 with
  // extent -4 becomes origin 6 with extent 4.
  flip = !flip;
}

bool Normalise(int x, int y, int w, int h, int sx, int sy, int sw, int sh, Placement& p) {
  p = Placement{x, y, w, h, sx, sy, sw, sh, false, false};
  Unmirror(p.x, p.w, p.flipX);
  Unmirror(p.y, p.h, p.flipY);
  Unmirror(p.sx, p.sw, p.flipX);
  Unmirror(p.sy, p.sh, p.flipY);
  // Checked after mirroring, so only zero or oversized extents fail. The limit also bounds the
  // source block and the maps built from these sizes.
  return p.w > 0 && p.h > 0 && p.sw > 0 && p.sh > 0 && p.w <= 32768 && p.h <= 32768 && p.sw <= 32768 && p.sh <= 32768;
}

// Source column (or row) for a destination column, nearest pixel.
std::vector<int> Map(int dst, int src, bool flip) {
  std::vector<int> map(static_cast<std::size_t>(dst));
  for (int i = 0; i < dst; ++i) {
    // Samples at the centre of each destination pixel. Shrinking 4 to 2 picks columns 1 and 3, or
    // 2 and 0 when flipped; stretching 2 to 4 picks 0, 0, 1, 1.
    int s = static_cast<int>((static_cast<long long>(2 * i + 1) * src) / (2LL * dst));
    map[static_cast<std::size_t>(i)] = flip ? src - 1 - s : s;
  }
  return map;
}

// Visits every destination pixel of the placement that the canvas may draw on.
template <class F>
void ForEachPixel(const Canvas& canvas, const Placement& p, F&& f) {
  std::vector<int> mx = Map(p.w, p.sw, p.flipX), my = Map(p.h, p.sh, p.flipY);
  // Rectangles that miss the placement give an empty range and draw nothing. The subtractions
  // below keep the map indices within the placement's size.
  for (const RECT& a : canvas.Area()) {
    int l = std::max<int>(a.left, p.x), r = std::min<int>(a.right, p.x + p.w);
    int t = std::max<int>(a.top, p.y), b = std::min<int>(a.bottom, p.y + p.h);
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) f(x, y, mx[static_cast<std::size_t>(x - p.x)], my[static_cast<std::size_t>(y - p.y)]);
  }
}

std::uint32_t Channel(std::uint32_t v, int shift) { return (v >> shift) & 0xFF; }

// Shared by BitBlt, StretchBlt and PatBlt; bits 16 to 23 of the raster code select the operation.
BOOL Transfer(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  auto d = LookupDc(dest);
  if (!d) return FALSE;
  unsigned index = (rop >> 16) & 0xFF;
  std::shared_ptr<Dc> s;
  // The source handle is looked up only when the code reads it, so pattern and destination
  // operations accept a null one.
  if (UsesSource(index)) {
    s = LookupDc(src);
    if (!s) return FALSE;
  }
  Placement p;
  // A zero destination extent is a success that draws nothing; an empty source or an oversized
  // span is a failure.
  if (!Normalise(x, y, w, h, sx, sy, sw, sh, p)) return w == 0 || h == 0 ? TRUE : FALSE;
  Canvas canvas(*d);
  if (!canvas.Valid()) return TRUE;
  const PixelView& v = canvas.View();
  auto brush = LookupAs<Brush>(d->state.brush, ObjectKind::Brush);
  std::uint32_t pattern = brush && !brush->Null() ? ToPixel(brush->colour) : 0;
  // On a monochrome target the pattern becomes all ones or all zeros, the same form TakeSource
  // gives the source, so Rop3 combines like with like.
  if (v.mono) pattern = ToMonoBit(pattern) ? 0xFFFFFFu : 0u;
  SourceBlock block;
  if (s) block = TakeSource(*s, *d, p.sx, p.sy, p.sw, p.sh, v.mono);
  // Only a colour target takes the direct path, because Row32 addresses 32-bit words.
  bool copy = index == 0xCC && !v.mono;
  ForEachPixel(canvas, p, [&](int px, int py, int u, int w2) {
    std::uint32_t sv = s ? block.At(u, w2) : 0;
    if (copy) {
      v.Row32(py)[px] = sv;  // a plain copy carries the alpha byte along
      return;
    }
    v.Write(px, py, Rop3(index, pattern, sv & 0xFFFFFFu, v.Read(px, py)));
  });
  return TRUE;
}

}  // namespace

}  // namespace win::gdi

namespace win {

using namespace gdi;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  return Transfer(dest, x, y, width, height, src, sx, sy, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  return Transfer(dest, x, y, width, height, src, sx, sy, sw, sh, rop);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  // Transfer would look up the null source for such a code, so it is refused first; 0xCC, a plain
  // source copy, is one of them.
  if (UsesSource((rop >> 16) & 0xFF)) return FALSE;
  return Transfer(dc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

// Mirroring is not offered here: the extents must be positive, which leaves Normalise only the
// upper size limit to enforce.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh, UINT key) {
  auto d = LookupDc(dest);
  auto s = LookupDc(src);
  if (!d || !s || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return FALSE;
  Placement p;
  if (!Normalise(x, y, width, height, sx, sy, sw, sh, p)) return FALSE;
  Canvas canvas(*d);
  if (!canvas.Valid()) return TRUE;
  const PixelView& v = canvas.View();
  // Taken as colour even for a monochrome destination, so that the key is compared with colours
  // and not with pixels already reduced to black and white.
  SourceBlock block = TakeSource(*s, *d, p.sx, p.sy, p.sw, p.sh, false);
  std::uint32_t keyPixel = ToPixel(key & 0xFFFFFF);
  ForEachPixel(canvas, p, [&](int px, int py, int u, int w2) {
    std::uint32_t sv = block.At(u, w2);
    // Key pixels leave the destination untouched; the source's alpha byte does not affect the
    // match.
    if ((sv & 0xFFFFFFu) == keyPixel) return;
    v.Write(px, py, sv);
  });
  return TRUE;
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend) {
  auto d = LookupDc(dest);
  auto s = LookupDc(src);
  if (!d || !s || blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || width <= 0 || height <= 0 || sw <= 0 ||
      sh <= 0) {
    return FALSE;
  }
  Placement p;
  if (!Normalise(x, y, width, height, sx, sy, sw, sh, p)) return FALSE;
  Canvas canvas(*d);
  if (!canvas.Valid()) return TRUE;
  const PixelView& v = canvas.View();
  SourceBlock block = TakeSource(*s, *d, p.sx, p.sy, p.sw, p.sh, false);
  std::uint32_t k = blend.SourceConstantAlpha;
  bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  ForEachPixel(canvas, p, [&](int px, int py, int u, int w2) {
    std::uint32_t sv = block.At(u, w2);
    // A monochrome target has no channels to mix, so the source pixel goes to Write whole and the
    // constant alpha plays no part.
    if (v.mono) {
      v.Write(px, py, sv);
      return;
    }
    std::uint32_t dv = v.Row32(py)[px];
    std::uint32_t out = 0;
    if (perPixel) {
      // Premultiplied source: scale it by the constant, then cover the destination by its alpha.
      std::uint32_t sa = (Channel(sv, 24) * k + 127) / 255;
      for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t sc = (Channel(sv, shift) * k + 127) / 255;
        // Adding 127 before dividing by 255 rounds to nearest. With source 100, source alpha 128,
        // k 255 and destination 200, this is 100 + 100 = 200.
        std::uint32_t c = sc + (Channel(dv, shift) * (255 - sa) + 127) / 255;
        // A source whose colour exceeds its alpha can pass 255, and the excess would spill into
        // the next channel.
        out |= std::min<std::uint32_t>(c, 255) << shift;
      }
    } else {
      for (int shift = 0; shift < 32; shift += 8) {
        // Without per-pixel alpha the source counts as opaque, so its own alpha byte is ignored.
        // For source 200, destination 100 and k 64 the channel becomes 125.
        std::uint32_t sc = shift == 24 ? 255 : Channel(sv, shift);
        out |= ((sc * k + Channel(dv, shift) * (255 - k) + 127) / 255) << shift;
      }
    }
    v.Row32(py)[px] = out;
  });
  return TRUE;
}

}  // namespace win
