#include "GuardedBuffer.h"

#include <algorithm>

namespace vsthost {

GuardedBuffer::GuardedBuffer(std::size_t size) { reset(size); }

void GuardedBuffer::reset(std::size_t size) {
  // Whole floats, so that sample buffers stay aligned after the leading guard.
  size_ = size;
  storage_.assign(size + 2 * kGuardBytes, 0);
  std::fill_n(storage_.begin(), kGuardBytes, kGuardValue);
  std::fill_n(storage_.end() - kGuardBytes, kGuardBytes, kGuardValue);
}

bool GuardedBuffer::intact() const {
  auto isGuard = [](unsigned char b) { return b == kGuardValue; };
  return std::all_of(storage_.begin(), storage_.begin() + kGuardBytes, isGuard) &&
         std::all_of(storage_.end() - kGuardBytes, storage_.end(), isGuard);
}

}  // namespace vsthost
