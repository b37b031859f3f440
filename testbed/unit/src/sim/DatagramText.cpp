/*
 * Turns a received datagram into one line of text: the sender, then the fields of whichever kind
 * was decoded, or the size and the problem when there is no head.
 */
#include "sim/DatagramText.h"

#include <sstream>

namespace simunit {
namespace {

// std::to_string writes 8-bit values as numbers, where a stream would write characters. Channels
// 0, 3 and 17 give "0,3,17", and an empty list gives "-" so the field is not blank.
template <typename Values>
std::string JoinNumbers(const Values& values) {
  std::string joined;
  for (const auto value : values) {
    if (!joined.empty()) joined += ',';
    joined += std::to_string(value);
  }
  return joined.empty() ? "-" : joined;
}

}  // namespace

std::string DescribeDatagram(const ReceivedDatagram& datagram) {
  std::ostringstream line;
  line << datagram.sourceAddress << ':' << datagram.sourcePort << ' ';
  if (const unitcodec::Head* head = datagram.Head()) {
    if (datagram.midi)
      line << "MIDI seq " << head->sequence << " events " << datagram.midi->events.size() << " routing "
           << JoinNumbers(datagram.RoutingBytes());
    if (datagram.audio)
      line << "AUDI seq " << head->sequence << " channel " << datagram.audio->channel << " frames "
           << datagram.audio->frames;
    // The half-latency is widened to unsigned so that it is printed as a number.
    if (datagram.request)
      line << "AREQ seq " << head->sequence << " frames " << datagram.request->frames << " half-latency "
           << unsigned{datagram.request->halfLatency} << " mask " << JoinNumbers(datagram.request->Channels());
    if (datagram.error) line << "ERRR seq " << head->sequence << " code " << datagram.error->code;
  } else {
    line << datagram.bytes.size() << " bytes, undecodable: " << datagram.problem;
  }
  return line.str();
}

}  // namespace simunit
