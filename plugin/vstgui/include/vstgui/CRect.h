#pragma once
// A rectangle whose right and bottom lie one past its last pixel.
#include <cstdint>

#include "vstgui/CPoint.h"

namespace VSTGUI {

struct CRect {
  CRect() = default;
  // Keeps the values as given, without reordering.
  CRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
      : left(left), top(top), right(right), bottom(bottom) {}

  // Sets the rectangle from two corners, normalised.
  CRect& operator()(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  CRect& offset(std::int32_t dx, std::int32_t dy);
  // Clips to `other`; disjoint rectangles end up empty, never negative.
  CRect& bound(const CRect& other);
  bool isEmpty() const { return left >= right || top >= bottom; }
  // Rectangles that only share an edge overlap.
  bool rectOverlap(const CRect& other) const;
  // Half-open test: right and bottom edges are outside.
  bool pointInside(const CPoint& point) const;

  bool operator==(const CRect& other) const;
  bool operator!=(const CRect& other) const { return !(*this == other); }

  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

}  // namespace VSTGUI
