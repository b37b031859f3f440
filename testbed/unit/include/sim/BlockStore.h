#pragma once
// The input audio the unit received: the last 32 blocks of every channel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "codec/Datagrams.h"
#include "sim/UnitConfig.h"

namespace simunit {

class BlockStore {
 public:
  static constexpr std::size_t kDepth = 32;

  // Input for channels the unit does not have is ignored.
  void Store(const unitcodec::AudioDatagram& audio);
  // The input of this channel and block; null when it never came or was overwritten.
  const unitcodec::AudioDatagram* Find(unsigned channel, std::uint32_t sequence) const;

 private:
  std::array<std::array<std::optional<unitcodec::AudioDatagram>, kDepth>, kChannelCount> blocks_;
};

}  // namespace simunit
