#pragma once
// Frames as text, so that a failed check prints all four numbers.
#include <string>

#include "SRect.h"

namespace ctrltest {

// "x,y,w,h".
inline std::string RectText(const VFoundation::SRect& r) {
  return std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + "," + std::to_string(r.size.width) + "," +
         std::to_string(r.size.height);
}

}  // namespace ctrltest
