#pragma once
// One datagram as the unit received it: where it came from, its bytes, and what
// it decodes to (nothing, with the reason, when it does not decode).

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/DatagramCodec.h"

namespace simunit {

struct ReceivedDatagram {
  std::uint64_t index = 0;  // arrival order, from 0
  std::string sourceAddress;
  std::uint16_t sourcePort = 0;
  unitcodec::Bytes bytes;
  // When it reached the unit's socket, as the kernel stamped it (none when it did not).
  std::chrono::system_clock::time_point arrived{};

  std::optional<unitcodec::DatagramKind> kind;  // set when the datagram decoded
  std::string problem;                          // why it did not decode
  std::optional<unitcodec::MidiDatagram> midi;
  std::optional<unitcodec::AudioDatagram> audio;
  std::optional<unitcodec::AudioRequestDatagram> request;
  std::optional<unitcodec::ErrorDatagram> error;

  // The header of a decoded datagram; null otherwise.
  const unitcodec::Head* Head() const;
  // midiData[3] of each MIDI event, in order; empty for other kinds.
  std::vector<std::uint8_t> RoutingBytes() const;
};

ReceivedDatagram DecodeReceived(std::span<const std::uint8_t> bytes, std::string sourceAddress,
                                std::uint16_t sourcePort);

}  // namespace simunit
