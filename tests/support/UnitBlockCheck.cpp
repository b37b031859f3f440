#include "UnitBlockCheck.h"

#include <set>
#include <utility>

namespace e2e {

std::ostream& operator<<(std::ostream& out, const UnitBlockFindings& findings) {
  out << findings.requests << " requests (" << findings.inOrder << " in order, " << findings.repeated << " repeated, "
      << findings.skippedAhead << " out of order; frames";
  for (const auto& [frames, count] : findings.framesAsked) out << " " << frames << " x" << count;
  out << "), audio " << findings.audio << " (" << findings.lateAudio << " after the request, " << findings.unasked
      << " not asked for, " << findings.audioFrames << " of other frames), MIDI " << findings.midi << " ("
      << findings.lateMidi << " after the request)";
  return out;
}

UnitBlockFindings CheckUnitBlocks(const std::vector<simunit::ReceivedDatagram>& received,
                                  const UnitBlockExpectation& expected) {
  UnitBlockFindings findings;
  std::map<std::uint32_t, const unitcodec::AudioRequestDatagram*> requestOf;
  std::vector<std::pair<std::uint32_t, unsigned>> audioBlocks;
  std::uint32_t next = expected.first;
  bool framesSeen = false;
  for (const auto& datagram : received) {
    if (datagram.request) {
      const auto& request = *datagram.request;
      const std::uint32_t sequence = request.head.sequence;
      ++findings.requests;
      ++findings.framesAsked[request.frames];
      findings.askedFrames += request.frames;
      findings.last = sequence;
      if (requestOf.count(sequence)) {
        ++findings.repeated;
      } else {
        requestOf[sequence] = &request;
        ++(sequence == next ? findings.inOrder : findings.skippedAhead);
        next = sequence + 1;
      }
      if (request.frames == expected.frames) {
        framesSeen = true;
      } else if (!framesSeen && expected.leadFrames != 0 && request.frames == expected.leadFrames) {
        ++findings.leading;
      } else {
        ++findings.wrongFrames;
      }
    } else if (datagram.audio) {
      const auto& audio = *datagram.audio;
      ++findings.audio;
      findings.lateAudio += requestOf.count(audio.head.sequence);
      audioBlocks.emplace_back(audio.head.sequence, audio.channel);
      const bool leadSize = !framesSeen && expected.leadFrames != 0 && audio.frames == expected.leadFrames;
      findings.audioFrames += audio.frames != expected.frames && !leadSize;
    } else if (datagram.midi) {
      ++findings.midi;
      findings.lateMidi += requestOf.count(datagram.midi->head.sequence);
    }
  }
  for (const auto& [sequence, channel] : audioBlocks) {
    const auto found = requestOf.find(sequence);
    findings.unasked += found == requestOf.end() || !found->second->HasChannel(channel);
  }
  return findings;
}

}  // namespace e2e
