/*
 * Turns the raw bytes of one datagram into a record holding the source, a copy of the bytes and
 * the decoded content. DecodeReceived peeks at the kind, then runs the matching decoder, which
 * fills one of four optionals; Head and RoutingBytes look at those to find their data. If either
 * step fails, kind stays empty and problem holds the reason.
 */
#include "sim/ReceivedDatagram.h"

#include <utility>

namespace simunit {

// The pointer leads into this object, so it must not outlive it; null means nothing was decoded.
const unitcodec::Head* ReceivedDatagram::Head() const {
  if (midi) return &midi->head;
  if (audio) return &audio->head;
  if (request) return &request->head;
  if (error) return &error->head;
  return nullptr;
}

// Collects byte 3 of each event's data, in event order; datagrams other than MIDI give an empty
// list.
std::vector<std::uint8_t> ReceivedDatagram::RoutingBytes() const {
  std::vector<std::uint8_t> routing;
  if (midi)
    for (const unitcodec::MidiEvent& event : midi->events) routing.push_back(event.midiData[3]);
  return routing;
}

ReceivedDatagram DecodeReceived(std::span<const std::uint8_t> bytes, std::string sourceAddress,
                                std::uint16_t sourcePort) {
  ReceivedDatagram received;
  received.sourceAddress = std::move(sourceAddress);
  received.sourcePort = sourcePort;
  received.bytes.assign(bytes.begin(), bytes.end());

  std::string why;
  const auto kind = unitcodec::PeekKind(bytes, &why);
  if (kind) {
    bool decoded = false;
    switch (*kind) {
      case unitcodec::DatagramKind::Midi:
        received.midi = unitcodec::DecodeMidi(bytes, &why);
        decoded = received.midi.has_value();
        break;
      case unitcodec::DatagramKind::Audio:
        received.audio = unitcodec::DecodeAudio(bytes, &why);
        decoded = received.audio.has_value();
        break;
      case unitcodec::DatagramKind::AudioRequest:
        received.request = unitcodec::DecodeAudioRequest(bytes, &why);
        decoded = received.request.has_value();
        break;
      case unitcodec::DatagramKind::Error:
        received.error = unitcodec::DecodeError(bytes, &why);
        decoded = received.error.has_value();
        break;
    }
    // A recognised kind is not enough: it is set only once the body decodes, so a kind implies
    // filled content.
    if (decoded) received.kind = kind;
  }
  if (!received.kind) received.problem = why;
  return received;
}

}  // namespace simunit
