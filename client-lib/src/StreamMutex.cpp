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

// Marks the mutex as waited for and sleeps while another thread holds it. Whoever leaves
// it marked wakes one sleeper, which marks it again as it takes it, in case others sleep.
QUORVIN_AUDIO_PATH void StreamMutex::LockContended() {
  while (state_.exchange(kHeldAndWaited, std::memory_order_acquire) != kFree) {
    ::syscall(SYS_futex, Word(state_), FUTEX_WAIT_PRIVATE, kHeldAndWaited, nullptr, nullptr, 0);
  }
}

QUORVIN_AUDIO_PATH void StreamMutex::WakeOne() {
  ::syscall(SYS_futex, Word(state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
