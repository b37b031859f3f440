// Conversions between host order and network order, in place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "QuorvinExport.h"
#include "StreamPacket.h"
#include "StreamPacketBytes.h"

using streambytes::CopyFlipped32Words;
using streambytes::Flip;
using streambytes::Flip32Words;

namespace {

// Where the time info's fields lie, counted from the start of the datagram, so that FlipHeader can
// swap them in two runs.
constexpr std::size_t kTimeInfoAt = offsetof(StreamPacketHeader, timeInfo);
constexpr std::size_t kTimeDoublesAt = kTimeInfoAt + offsetof(VstTimeInfo, samplePos);
constexpr std::size_t kTimeDoubles = 8;
constexpr std::size_t kTimeWordsAt = kTimeInfoAt + offsetof(VstTimeInfo, timeSigNumerator);
constexpr std::size_t kTimeWords = 6;
// Together the two checks prove that the runs leave no gap: eight doubles take the 64 bytes from
// samplePos to timeSigNumerator, and six words take the 24 bytes from there to the header's
// sequence. A changed layout stops the build instead of leaving bytes unswapped.
static_assert(kTimeDoublesAt + 8 * kTimeDoubles == kTimeWordsAt);
static_assert(kTimeWordsAt + 4 * kTimeWords == offsetof(StreamPacketHeader, sequence));

// The six 32-bit fields that open a MIDI event; midiData and the bytes after it stay.
constexpr std::size_t kMidiEventWords = 6;
static_assert(4 * kMidiEventWords == offsetof(VstMidiEvent, midiData));

unsigned char* Bytes(void* record) { return static_cast<unsigned char*>(record); }

// Same step in both directions: magic and type are left as they are. Everything
// here goes through bytes, so a received datagram need not be aligned.
void FlipHeader(unsigned char* bytes) {
  Flip<std::uint32_t>(bytes + offsetof(StreamPacketHeader, length));
  Flip<std::uint32_t>(bytes + offsetof(StreamPacketHeader, version));
  for (std::size_t i = 0; i < kTimeDoubles; ++i) Flip<std::uint64_t>(bytes + kTimeDoublesAt + 8 * i);
  Flip32Words(bytes + kTimeWordsAt, kTimeWords);
  Flip<std::uint32_t>(bytes + offsetof(StreamPacketHeader, sequence));
}

// The number of 32-bit samples after the head: 256 frames of 2 channels give 512. The frame count
// must be in host order at this moment; the channel count is a single byte and reads the same
// either way.
std::size_t SampleWords(const unsigned char* bytes) {
  std::uint16_t frames;
  std::memcpy(&frames, bytes + offsetof(AudioPacket, frames), sizeof frames);
  return std::size_t{bytes[offsetof(AudioPacket, channelCount)]} * frames;
}

}  // namespace

// Run once, after the last field is set: a second run would turn the header back and read a count
// of 1 as 256 on a little-endian host.
QUORVIN_AUDIO_PATH void MidiPacketToNetwork(MidiPacket* packet) {
  unsigned char* bytes = Bytes(packet);
  FlipHeader(bytes);
  Flip<std::uint16_t>(bytes + offsetof(MidiPacket, reserved));
  // count is read while still in host order, and swapped only after the loop.
  std::uint16_t claimed;
  std::memcpy(&claimed, bytes + offsetof(MidiPacket, count), sizeof claimed);
  // Keeps the loop to kMaxMidiEventsPerPacket events, whatever the field claims.
  const std::size_t count = std::min<std::size_t>(claimed, kMaxMidiEventsPerPacket);
  unsigned char* events = bytes + offsetof(MidiPacket, events);
  for (std::size_t i = 0; i < count; ++i) Flip32Words(events + sizeof(VstMidiEvent) * i, kMidiEventWords);
  Flip<std::uint16_t>(bytes + offsetof(MidiPacket, count));
}

// For samples that already lie in the packet in host order; the overload below brings them in from
// separate buffers.
QUORVIN_AUDIO_PATH void AudioPacketToNetwork(AudioPacket* packet) {
  unsigned char* bytes = Bytes(packet);
  FlipHeader(bytes);
  // Sample count comes from the fields before they are swapped.
  Flip32Words(bytes + kAudioPacketHeadBytes, SampleWords(bytes));
  Flip<std::uint16_t>(bytes + offsetof(AudioPacket, channel));
  Flip<std::uint16_t>(bytes + offsetof(AudioPacket, frames));
  Flip<std::uint16_t>(bytes + offsetof(AudioPacket, format));
}

// Fills in the samples and swaps them in one pass. The channels lie one after the other, not
// interleaved: with 256 frames the second starts 1024 bytes after the first. A null channel is
// sent as silence. The caller's buffers are only read, and must not overlap the packet.
QUORVIN_AUDIO_PATH void AudioPacketToNetwork(AudioPacket* packet, const float* first, const float* second) {
  unsigned char* bytes = Bytes(packet);
  std::uint16_t frames;
  // Taken before the field is swapped below; afterwards 256 frames would read as 1 on a
  // little-endian host.
  std::memcpy(&frames, bytes + offsetof(AudioPacket, frames), sizeof frames);
  unsigned char* samples = bytes + kAudioPacketHeadBytes;
  const std::size_t channelBytes = sizeof(float) * frames;
  for (const float* channel : {first, second}) {
    // Silence reads the same in either order.
    if (channel) {
      CopyFlipped32Words(samples, reinterpret_cast<const unsigned char*>(channel), frames);
    } else {
      std::memset(samples, 0, channelBytes);
    }
    samples += channelBytes;
  }
  FlipHeader(bytes);
  Flip<std::uint16_t>(bytes + offsetof(AudioPacket, channel));
  Flip<std::uint16_t>(bytes + offsetof(AudioPacket, frames));
  Flip<std::uint16_t>(bytes + offsetof(AudioPacket, format));
}

// The channel mask is a row of single bytes, so it has no byte order to change.
QUORVIN_AUDIO_PATH void AudioRequestPacketToNetwork(AudioRequestPacket* packet) {
  unsigned char* bytes = Bytes(packet);
  FlipHeader(bytes);
  Flip<std::uint16_t>(bytes + offsetof(AudioRequestPacket, frames));
}

// Leaves the samples in network order, as AudioSamplesToHost and AudioSamplesMatch expect them,
// but with the frame count already in host order, which both need to find the number of samples.
QUORVIN_AUDIO_PATH void AudioPacketHeadToHost(AudioPacket* packet) {
  unsigned char* bytes = Bytes(packet);
  FlipHeader(bytes);
  Flip<std::uint16_t>(bytes + offsetof(AudioPacket, channel));
  Flip<std::uint16_t>(bytes + offsetof(AudioPacket, frames));
  Flip<std::uint16_t>(bytes + offsetof(AudioPacket, format));
}

QUORVIN_AUDIO_PATH void AudioPacketToHost(AudioPacket* packet) {
  AudioPacketHeadToHost(packet);
  // Frames is in host order now.
  unsigned char* bytes = Bytes(packet);
  // The reverse of AudioPacketToNetwork, which has to count the samples before it swaps the frame
  // count.
  Flip32Words(bytes + kAudioPacketHeadBytes, SampleWords(bytes));
}

// The destination needs room for the samples of all channels, one channel after the other. False
// means that some sample is a NaN, an infinity or beyond 64 in magnitude; the samples have been
// copied even then, so the caller must not use them unseen. No frames at all gives true.
QUORVIN_AUDIO_PATH bool AudioSamplesToHost(float* to, const AudioPacket* packet) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(packet);
  return streambytes::CopyFlippedSamples(reinterpret_cast<unsigned char*>(to), bytes + kAudioPacketHeadBytes,
                                         SampleWords(bytes));
}

// Compares bit patterns, not numbers: 0.0 and -0.0 differ, while two NaNs with the same bits
// match. It stops at the first difference.
QUORVIN_AUDIO_PATH bool AudioSamplesMatch(const float* host, const AudioPacket* packet) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(packet);
  const auto* ours = reinterpret_cast<const unsigned char*>(host);
  const unsigned char* theirs = bytes + kAudioPacketHeadBytes;
  const std::size_t words = SampleWords(bytes);
  for (std::size_t i = 0; i < words; ++i) {
    std::uint32_t a;
    std::uint32_t b;
    std::memcpy(&a, ours + 4 * i, sizeof a);
    std::memcpy(&b, theirs + 4 * i, sizeof b);
    // Swaps the local copy, so the packet stays in network order and can be compared or converted
    // again.
    Flip<std::uint32_t>(reinterpret_cast<unsigned char*>(&b));
    if (a != b) return false;
  }
  return true;
}

// Expects a whole error datagram; the receive check tests its size before calling this.
QUORVIN_AUDIO_PATH void ErrorPacketToHost(ErrorPacket* packet) {
  unsigned char* bytes = Bytes(packet);
  FlipHeader(bytes);
  Flip<std::uint32_t>(bytes + offsetof(ErrorPacket, code));
}
