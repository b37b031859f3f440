#pragma once
// A plain size, copied by value.
#include <cstdint>

namespace VFoundation {

struct SSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

}  // namespace VFoundation
