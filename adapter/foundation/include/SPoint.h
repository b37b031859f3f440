#pragma once
// A plain point, copied by value.
#include <cstdint>

namespace VFoundation {

struct SPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  // Componentwise; out of range results wrap.
  void Add(const SPoint& other, SPoint& result) const;
  void Subtract(const SPoint& other, SPoint& result) const;
};

}  // namespace VFoundation
