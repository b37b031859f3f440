#pragma once
// Encoding to and decoding from wire bytes. Decoding reads like a careful
// receiver: it never reads past the bytes given and refuses, with a reason,
// anything whose sizes or counts do not add up.

#include <optional>
#include <span>
#include <string>

#include "codec/BigEndian.h"
#include "codec/Datagrams.h"

namespace unitcodec {

Bytes EncodeMidi(const MidiDatagram& datagram);
Bytes EncodeAudio(const AudioDatagram& datagram);
Bytes EncodeAudioRequest(const AudioRequestDatagram& datagram);
Bytes EncodeError(const ErrorDatagram& datagram);

// The kind of a datagram with a full header, "QUOR" and a known type; the
// reason otherwise.
std::optional<DatagramKind> PeekKind(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

std::optional<MidiDatagram> DecodeMidi(std::span<const std::uint8_t> bytes, std::string* why = nullptr);
std::optional<AudioDatagram> DecodeAudio(std::span<const std::uint8_t> bytes, std::string* why = nullptr);
std::optional<AudioRequestDatagram> DecodeAudioRequest(std::span<const std::uint8_t> bytes, std::string* why = nullptr);
std::optional<ErrorDatagram> DecodeError(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

}  // namespace unitcodec
