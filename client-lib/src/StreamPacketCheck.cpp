// The gate between the socket and the conversions: a received datagram is read
// only as far as the bytes that actually arrived.
#include <cstddef>
#include <cstring>

#include "QuorvinExport.h"
#include "StreamPacket.h"
#include "StreamPacketBytes.h"

using streambytes::ReadBig16;
using streambytes::ReadBig32;

namespace {

bool CodeAt(const unsigned char* at, const char (&code)[4]) { return std::memcmp(at, code, 4) == 0; }

// Whether an accepted audio datagram has its samples swapped in place too, or only its head, so
// that a later step can swap the samples while copying them out.
enum class Samples { ToHost, AsReceived };

// Every test reads the buffer while it is still big-endian, and the swap comes last, so a refused
// datagram stays byte for byte as it arrived. The head must be there in full before its channel
// count and frame count may be read.
ReceivedPacket CheckAudio(unsigned char* buffer, std::size_t received, std::size_t capacity, Samples samples) {
  if (received < kAudioPacketHeadBytes) return ReceivedPacket::ShortAudio;
  if (buffer[offsetof(AudioPacket, channelCount)] != kAudioChannelCount) return ReceivedPacket::BadChannelCount;
  // The channel count is settled by now, so the peer's frame count alone decides how many bytes
  // the sample swap would touch.
  const std::size_t needed = AudioPacketBytes(ReadBig16(buffer + offsetof(AudioPacket, frames)));
  // Tested before the received count only to tell the two cases apart: with 1000 bytes of capacity
  // and 600 received, a need of 1200 is FramesBeyondBuffer and a need of 800 is
  // FramesBeyondReceived.
  if (needed > capacity) return ReceivedPacket::FramesBeyondBuffer;
  if (needed > received) return ReceivedPacket::FramesBeyondReceived;
  // Equal, not merely large enough: a header that miscounts its own datagram is not trusted.
  if (ReadBig32(buffer + offsetof(StreamPacketHeader, length)) != received - kLengthFieldExcludes)
    return ReceivedPacket::LengthMismatch;
  if (samples == Samples::ToHost) {
    AudioPacketToHost(reinterpret_cast<AudioPacket*>(buffer));
  } else {
    AudioPacketHeadToHost(reinterpret_cast<AudioPacket*>(buffer));
  }
  return ReceivedPacket::Audio;
}

// The tests go from the outside in: each one makes sure of the bytes that the next one reads. An
// accepted audio or error datagram is swapped in place, so a buffer goes through here once; a
// second swap would undo the first.
QUORVIN_AUDIO_PATH ReceivedPacket Check(unsigned char* buffer, std::size_t received, std::size_t capacity,
                                        Samples samples) {
  // A count above the capacity cannot describe bytes that lie in the buffer, so nothing is read on
  // the strength of it.
  if (received > capacity) return ReceivedPacket::BeyondBuffer;
  if (buffer == nullptr || received < kStreamPacketHeaderBytes) return ReceivedPacket::ShortHeader;
  if (!CodeAt(buffer, kStreamPacketMagic)) return ReceivedPacket::BadMagic;
  if (ReadBig32(buffer + offsetof(StreamPacketHeader, version)) != kStreamPacketVersion)
    return ReceivedPacket::BadVersion;

  const unsigned char* type = buffer + offsetof(StreamPacketHeader, type);
  if (CodeAt(type, kAudioPacketType)) return CheckAudio(buffer, received, capacity, samples);
  if (CodeAt(type, kErrorPacketType)) {
    if (received < kErrorPacketBytes) return ReceivedPacket::ShortError;
    ErrorPacketToHost(reinterpret_cast<ErrorPacket*>(buffer));
    return ReceivedPacket::Error;
  }
  // Known types that this side has no use for: they are told apart from unknown ones and left in
  // network order.
  if (CodeAt(type, kMidiPacketType) || CodeAt(type, kAudioRequestPacketType)) return ReceivedPacket::Ignored;
  return ReceivedPacket::UnknownType;
}

}  // namespace

ReceivedPacket ReceivedPacketToHost(unsigned char* buffer, std::size_t received, std::size_t capacity) {
  return Check(buffer, received, capacity, Samples::ToHost);
}

QUORVIN_AUDIO_PATH ReceivedPacket ReceivedPacketHeadToHost(unsigned char* buffer, std::size_t received,
                                                           std::size_t capacity) {
  return Check(buffer, received, capacity, Samples::AsReceived);
}

// The texts are string literals: the caller frees nothing and may keep the pointer.
const char* ReceivedPacketText(ReceivedPacket outcome) {
  switch (outcome) {
    case ReceivedPacket::Audio:
      return "audio datagram";
    case ReceivedPacket::Error:
      return "error datagram";
    case ReceivedPacket::Ignored:
      return "datagram of a type only a unit reads";
    case ReceivedPacket::BeyondBuffer:
      return "received count exceeds the buffer";
    case ReceivedPacket::ShortHeader:
      return "shorter than the datagram header";
    case ReceivedPacket::BadMagic:
      return "wrong magic";
    case ReceivedPacket::BadVersion:
      return "unknown version";
    case ReceivedPacket::UnknownType:
      return "unknown type";
    case ReceivedPacket::ShortError:
      return "error datagram too short";
    case ReceivedPacket::ShortAudio:
      return "audio datagram shorter than its head";
    case ReceivedPacket::BadChannelCount:
      return "audio channel count is not 2";
    case ReceivedPacket::FramesBeyondBuffer:
      return "audio frames exceed the buffer";
    case ReceivedPacket::FramesBeyondReceived:
      return "audio frames exceed the bytes received";
    case ReceivedPacket::LengthMismatch:
      return "length field does not match the bytes received";
  }
  // Reached only by a value outside the enumerators, as every case above returns. With no default
  // label, a compiler can warn when a new outcome has no text.
  return "unknown outcome";
}
