#pragma once
// Buffers that datagrams are built in before a send or received into, each starting the
// same way into a page. The kernel copies a datagram between such a buffer and one of its
// own whose payload starts 44 bytes (the link's 16 of headroom, IPv4's 20, UDP's 8) past
// a boundary of at least 1 KiB. A copy whose destination lies just ahead of its source
// modulo a page waits on its own stores (4K aliasing): from a buffer at the start of a
// page, the kernel's copy of an 8 KB datagram took twice as long as from one elsewhere.
// Ours start 512 bytes past every place the kernel's payload can start, clear of it in
// both directions, and are a whole number of pages apart.
#include <cstddef>
#include <memory>

class DatagramBuffers {
 public:
  // Where in a page each buffer starts: 44 + 512, rounded up to 16 for the datagram
  // structures the buffers are read as.
  static constexpr std::size_t kPageOffset = 560;

  // `count` buffers of `bytes` each; none when they cannot be allocated.
  DatagramBuffers(std::size_t count, std::size_t bytes);

  DatagramBuffers(const DatagramBuffers&) = delete;
  DatagramBuffers& operator=(const DatagramBuffers&) = delete;

  bool Valid() const { return first_ != nullptr; }
  unsigned char* Buffer(std::size_t index) const { return first_ + index * stride_; }
  // Frees the buffers; none is valid afterwards.
  void Release();

 private:
  std::unique_ptr<unsigned char[]> storage_;
  unsigned char* first_ = nullptr;
  std::size_t stride_ = 0;
};
