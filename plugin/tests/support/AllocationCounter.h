#pragma once
// Counts heap allocations made by the calling thread between start() and stop(),
// through the sanitizer runtime's allocation hooks. Only sanitizer builds have them.
#include <cstddef>

namespace quorvintest {

class AllocationCounter {
 public:
  static bool available();
  void start();
  // Allocations seen since start().
  std::size_t stop();
};

}  // namespace quorvintest
