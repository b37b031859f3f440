#pragma once
// Counts the heap calls the calling thread makes between start() and stop() (malloc,
// calloc, realloc, aligned allocations and free, whoever calls them: the C library
// and the loader too), through the sanitizer runtime's allocation hooks. Only
// sanitizer builds have them.
#include <cstddef>

namespace quorvintest {

class AllocationCounter {
 public:
  static bool available();
  void start();
  // Heap calls seen since start(): each allocation and each free counts once.
  std::size_t stop();
};

}  // namespace quorvintest
