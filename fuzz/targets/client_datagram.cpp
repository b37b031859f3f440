// The client library's check of a received datagram. The bytes sit in a buffer of
// exactly their size, so any read or write past them is reported.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "StreamPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto buffer = std::make_unique<unsigned char[]>(size);
  if (size) std::memcpy(buffer.get(), data, size);
  const ReceivedPacket outcome = ReceivedPacketToHost(buffer.get(), size, size);
  ReceivedPacketText(outcome);
  return 0;
}
