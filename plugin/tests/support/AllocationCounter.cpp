/*
 * Registers two process-wide hooks once and counts in thread-local state. The hooks run on
 * whichever thread allocates or frees, so a thread adds to its own count only between its start()
 * and stop().
 */
#include "AllocationCounter.h"

#include <atomic>

// Weak, so that a program without the sanitizer runtime still links; the address is then null and
// Install() returns false.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*)) __attribute__((weak));

namespace quorvintest {
namespace {

thread_local bool t_counting = false;
thread_local std::size_t t_count = 0;

void OnMalloc(const volatile void*, std::size_t) {
  if (t_counting) ++t_count;
}

void OnFree(const volatile void*) {
  if (t_counting) ++t_count;
}

bool Install() {
  return __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
}

}  // namespace

bool AllocationCounter::available() {
  static const bool installed = Install();
  return installed;
}

void AllocationCounter::start() {
  t_count = 0;
  // available() runs before the flag is set, so heap calls made while installing are not counted.
  t_counting = available();
}

std::size_t AllocationCounter::stop() {
  t_counting = false;
  return t_count;
}

}  // namespace quorvintest
