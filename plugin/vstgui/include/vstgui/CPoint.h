#pragma once
// A position in whole device pixels.
#include <cstdint>

namespace VSTGUI {

struct CRect;

struct CPoint {
  CPoint() = default;
  CPoint(std::int32_t h, std::int32_t v) : h(h), v(v) {}

  CPoint& offset(std::int32_t dh, std::int32_t dv) {
    h += dh;
    v += dv;
    return *this;
  }
  // Closed test: all four edges of the rectangle count as inside (view hit testing).
  bool isInside(const CRect& rect) const;

  bool operator==(const CPoint& other) const { return h == other.h && v == other.v; }
  bool operator!=(const CPoint& other) const { return !(*this == other); }

  std::int32_t h = 0;
  std::int32_t v = 0;
};

}  // namespace VSTGUI
