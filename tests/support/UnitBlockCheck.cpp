/*
 * Judges a recorded run of datagrams against the sequence numbers and frame counts expected, and
 * prints the tally. One pass in order of receipt keeps a channel mask per sequence, which tells a
 * new block from a further share or a repeat, and counts audio and MIDI whose request has already
 * come. Audio normally comes before its request, so whether it was asked for is settled in a
 * second pass, once the masks are complete.
 */
#include "UnitBlockCheck.h"

#include <set>
#include <utility>

namespace e2e {

std::ostream& operator<<(std::ostream& out, const UnitBlockFindings& findings) {
  out << findings.requests << " requests";
  if (findings.shares > 0) out << " and " << findings.shares << " further shares";
  out << " (" << findings.inOrder << " in order, " << findings.repeated << " repeated, " << findings.skippedAhead
      << " out of order; frames";
  for (const auto& [frames, count] : findings.framesAsked) out << " " << frames << " x" << count;
  out << "), audio " << findings.audio << " (" << findings.lateAudio << " after the request, " << findings.unasked
      << " not asked for, " << findings.audioFrames << " of other frames), MIDI " << findings.midi << " ("
      << findings.lateMidi << " after the request)";
  return out;
}

UnitBlockFindings CheckUnitBlocks(const std::vector<simunit::ReceivedDatagram>& received,
                                  const UnitBlockExpectation& expected) {
  UnitBlockFindings findings;
  // The channels asked for of each sequence so far.
  std::map<std::uint32_t, std::uint64_t> askedOf;
  std::vector<std::pair<std::uint32_t, unsigned>> audioBlocks;
  std::uint32_t next = expected.first;
  bool framesSeen = false;
  for (const auto& datagram : received) {
    if (datagram.request) {
      const auto& request = *datagram.request;
      const std::uint32_t sequence = request.head.sequence;
      std::uint64_t channels = 0;
      for (const unsigned channel : request.Channels()) channels |= std::uint64_t{1} << channel;
      findings.last = sequence;
      const auto asked = askedOf.find(sequence);
      if (asked == askedOf.end()) {
        askedOf[sequence] = channels;
        ++findings.requests;
        ++findings.framesAsked[request.frames];
        // Added on a sequence's first request only: a block of 256 frames asked for in two shares
        // adds 256, not 512.
        findings.askedFrames += request.frames;
        ++(sequence == next ? findings.inOrder : findings.skippedAhead);
        // Follows what came, so one gap counts once: from 1, the sequences 1, 2, 4, 5 give three
        // in order and one out of order.
        next = sequence + 1;
      } else if ((asked->second & channels) == 0 && channels != 0) {
        asked->second |= channels;
        ++findings.shares;
      } else {
        // Also taken by a partial overlap, which leaves the mask as it was.
        ++findings.repeated;
      }
      if (request.frames == expected.frames) {
        framesSeen = true;
      } else if (!framesSeen && expected.leadFrames != 0 && request.frames == expected.leadFrames) {
        // With frames 256 and leadFrames 512, requests for 512, 512, 256, 512 give two leading and
        // one wrong.
        ++findings.leading;
      } else {
        ++findings.wrongFrames;
      }
    } else if (datagram.audio) {
      const auto& audio = *datagram.audio;
      ++findings.audio;
      const auto asked = askedOf.find(audio.head.sequence);
      findings.lateAudio += asked != askedOf.end() && audio.channel < 64 && ((asked->second >> audio.channel) & 1u);
      audioBlocks.emplace_back(audio.head.sequence, audio.channel);
      const bool leadSize = !framesSeen && expected.leadFrames != 0 && audio.frames == expected.leadFrames;
      findings.audioFrames += audio.frames != expected.frames && !leadSize;
    } else if (datagram.midi) {
      ++findings.midi;
      findings.lateMidi += askedOf.count(datagram.midi->head.sequence);
    }
  }
  for (const auto& [sequence, channel] : audioBlocks) {
    const auto found = askedOf.find(sequence);
    // The range test comes before the shift, since shifting a 64-bit mask by 64 or more is
    // undefined.
    findings.unasked += found == askedOf.end() || channel >= 64 || ((found->second >> channel) & 1u) == 0;
  }
  return findings;
}

}  // namespace e2e
