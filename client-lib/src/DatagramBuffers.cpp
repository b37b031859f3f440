#include "DatagramBuffers.h"

#include <cstdint>
#include <new>

namespace {

constexpr std::size_t kPageBytes = 4096;

constexpr std::size_t PagesFor(std::size_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }

}  // namespace

DatagramBuffers::DatagramBuffers(std::size_t count, std::size_t bytes) {
  if (count == 0) return;
  stride_ = PagesFor(kPageOffset + bytes);
  // A page more than the buffers need, for the first page boundary in it.
  storage_.reset(new (std::nothrow) unsigned char[count * stride_ + kPageBytes]);
  if (!storage_) return;
  const auto start = reinterpret_cast<std::uintptr_t>(storage_.get());
  first_ = storage_.get() + (PagesFor(start) - start) + kPageOffset;
}

void DatagramBuffers::Release() {
  first_ = nullptr;
  storage_.reset();
}
