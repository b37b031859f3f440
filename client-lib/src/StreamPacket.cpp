/*
 * Starts the MIDI, audio and audio-request datagrams and tells the kind of any header. Each
 * builder clears its record before stamping magic, version and type, so it must run before the
 * caller sets fields of its own. Values are written in host order; the conversions to network
 * order run after the last field is set.
 */
#include "StreamPacket.h"

#include <cstring>

#include "QuorvinExport.h"

namespace {

void BuildHeader(StreamPacketHeader* header, const char (&type)[4]) {
  std::memcpy(header->magic, kStreamPacketMagic, sizeof header->magic);
  header->version = kStreamPacketVersion;
  std::memcpy(header->type, type, sizeof header->type);
}

bool SameCode(const char* field, const char (&code)[4]) { return std::memcmp(field, code, 4) == 0; }

}  // namespace

// Looks at the type code alone, not at magic or version. It works in either byte order, since the
// conversions leave the code as it is.
StreamPacketType StreamPacketTypeOf(const StreamPacketHeader* header) {
  if (SameCode(header->type, kMidiPacketType)) return StreamPacketType::Midi;
  if (SameCode(header->type, kAudioPacketType)) return StreamPacketType::Audio;
  if (SameCode(header->type, kAudioRequestPacketType)) return StreamPacketType::AudioRequest;
  if (SameCode(header->type, kErrorPacketType)) return StreamPacketType::Error;
  return StreamPacketType::Unknown;
}

QUORVIN_AUDIO_PATH void BuildMidiPacket(MidiPacket* packet) {
  // The event slots are filled by the sender; clearing all 8 KiB per block would be waste.
  std::memset(static_cast<void*>(packet), 0, kMidiPacketHeadBytes);
  BuildHeader(&packet->header, kMidiPacketType);
}

QUORVIN_AUDIO_PATH void BuildAudioPacket(AudioPacket* packet) {
  std::memset(static_cast<void*>(packet), 0, sizeof *packet);
  BuildHeader(&packet->header, kAudioPacketType);
  packet->channelCount = kAudioChannelCount;
  packet->format = kAudioFormat;
}

QUORVIN_AUDIO_PATH void BuildAudioRequestPacket(AudioRequestPacket* packet) {
  std::memset(static_cast<void*>(packet), 0, sizeof *packet);
  BuildHeader(&packet->header, kAudioRequestPacketType);
  // A request has one fixed size, so its length is known here; the MIDI and audio builders leave
  // theirs at 0.
  packet->header.length = LengthFieldFor(kAudioRequestPacketBytes);
  packet->constant = kAudioRequestConstant;
}

QUORVIN_AUDIO_PATH bool SetRequestChannel(AudioRequestPacket* packet, unsigned channel) {
  // Channel 10 is bit 2 of byte 1. Bits add up over calls, so one request can name several
  // channels; a channel beyond the mask changes nothing.
  if (channel >= 8 * kAudioRequestMaskBytes) return false;
  packet->channelMask[channel / 8] =
      static_cast<std::uint8_t>(packet->channelMask[channel / 8] | (1u << (channel % 8)));
  return true;
}

bool RequestsChannel(const AudioRequestPacket* packet, unsigned channel) {
  if (channel >= 8 * kAudioRequestMaskBytes) return false;
  return (packet->channelMask[channel / 8] >> (channel % 8)) & 1u;
}
