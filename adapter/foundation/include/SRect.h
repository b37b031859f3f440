#pragma once
// A plain rectangle (origin, then size), copied by value, with the text form that
// object files store rectangles in: "[x:1 y:2 w:3 h:4]".
#include <cstddef>
#include <cstdint>

#include "SPoint.h"
#include "SSize.h"

namespace VFoundation {

struct SRect {
  SPoint origin;
  SSize size;

  // The overlap of both; an empty overlap keeps its corner with zero sides.
  void Intersection(const SRect& other, SRect& result) const;
  // Moved by (dx, dy), each side shrunk by twice that; negative values grow it.
  SRect Inset(std::int32_t dx, std::int32_t dy) const;

  // "[x:%li y:%li w:%li h:%li]". False, with the empty text in buffer, when the text
  // does not fit in length bytes.
  bool ToText(char* buffer, std::size_t length) const;
  // Any of "(", "[" or "{", four labelled fields sharing one separator, the matching
  // closing bracket; blanks between items. False, with a zero rectangle, otherwise or
  // when a side is negative.
  bool FromText(const char* text);
};

}  // namespace VFoundation
