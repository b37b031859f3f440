/*
 * Point and rectangle arithmetic in whole pixels. The edge rules differ: isInside and rectOverlap
 * count all edges, pointInside leaves out right and bottom.
 */
#include "vstgui/CRect.h"

#include <algorithm>

namespace VSTGUI {

bool CPoint::isInside(const CRect& rect) const {
  return h >= rect.left && h <= rect.right && v >= rect.top && v <= rect.bottom;
}

// Accepts opposite corners in either order: (10, 5, 0, 20) becomes left 0, top 5, right 10, bottom
// 20.
CRect& CRect::operator()(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  left = std::min(x1, x2);
  right = std::max(x1, x2);
  top = std::min(y1, y2);
  bottom = std::max(y1, y2);
  return *this;
}

CRect& CRect::offset(std::int32_t dx, std::int32_t dy) {
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
  return *this;
}

CRect& CRect::bound(const CRect& other) {
  left = std::max(left, other.left);
  top = std::max(top, other.top);
  right = std::min(right, other.right);
  bottom = std::min(bottom, other.bottom);
  // Rectangles that do not meet collapse to zero size: 0..10 bound by 20..30 gives 20..20.
  if (bottom < top) bottom = top;
  if (right < left) right = left;
  return *this;
}

bool CRect::rectOverlap(const CRect& other) const {
  return right >= other.left && other.right >= left && bottom >= other.top && other.bottom >= top;
}

bool CRect::pointInside(const CPoint& p) const { return p.h >= left && p.h < right && p.v >= top && p.v < bottom; }

bool CRect::operator==(const CRect& o) const {
  return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
}

}  // namespace VSTGUI
