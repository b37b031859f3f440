#include "StreamMutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "QuorvinExport.h"

namespace {

static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "the kernel waits on the word itself");

int* Word(std::atomic<int>& state) { return reinterpret_cast<int*>(&state); }

}  // namespace

// Looks again for a while first: what the mutex guards takes a fraction of a
// microsecond to a few tens, and a sleeper costs its waker a system call and itself a
// trip through the scheduler, several microseconds each. Then marks the mutex as waited
// for and sleeps while another thread holds it. Whoever leaves it marked wakes one
// sleeper, which marks it again as it takes it, in case others sleep.
QUORVIN_AUDIO_PATH void StreamMutex::LockContended() {
  for (int look = 0; look < kSpinLooks; ++look) {
    __builtin_ia32_pause();
    int expected = kFree;
    if (state_.load(std::memory_order_relaxed) == kFree &&
        state_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire)) {
      return;
    }
  }
  while (state_.exchange(kHeldAndWaited, std::memory_order_acquire) != kFree) {
    ::syscall(SYS_futex, Word(state_), FUTEX_WAIT_PRIVATE, kHeldAndWaited, nullptr, nullptr, 0);
  }
}

QUORVIN_AUDIO_PATH void StreamMutex::WakeOne() {
  ::syscall(SYS_futex, Word(state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
