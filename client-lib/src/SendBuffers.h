#pragma once
// Datagram buffers the audio threads build their sends in, so that several threads
// (a host's parallel process graph, the processing lock switched off) build and send
// at once instead of queueing on the client's one packet buffer. A fixed number, made
// with the client: claiming and giving one back are an atomic exchange each, never a
// wait or an allocation. A thread starts looking at the buffer its identity points to,
// so each tends to find the same one, warm in its core's cache. When every buffer is
// taken the caller uses the packet buffer under the stream mutex instead.
#include <atomic>
#include <cstddef>
#include <memory>

#include "DatagramBuffers.h"

class SendBuffers {
 public:
  // Each buffer holds bytes; none when they cannot be allocated.
  SendBuffers(std::size_t count, std::size_t bytes);

  SendBuffers(const SendBuffers&) = delete;
  SendBuffers& operator=(const SendBuffers&) = delete;

  // The index of a buffer now the caller's alone, or -1 when all are taken.
  int Claim();
  void Release(int index) { flags_[static_cast<std::size_t>(index)].taken.store(false, std::memory_order_release); }
  unsigned char* Buffer(int index) const { return storage_.Buffer(static_cast<std::size_t>(index)); }

 private:
  // One flag a cache line, so that threads claiming apart do not share one.
  struct alignas(64) Flag {
    std::atomic<bool> taken{false};
  };

  std::size_t count_ = 0;
  std::unique_ptr<Flag[]> flags_;
  DatagramBuffers storage_;
};
