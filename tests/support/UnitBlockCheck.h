#pragma once
// What a unit received of a run, block by block: one request per unit block, each
// sequence once and in order, each for the frames of a unit block; the audio and MIDI of
// a block before its request, the audio of a channel the request asks for. A client with
// several sockets to the unit asks for a block in shares, one a socket, each for channels
// no other share of the block asks for: together they are the block's request.
#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

#include "sim/ReceivedDatagram.h"

namespace e2e {

struct UnitBlockExpectation {
  std::uint32_t first = 1;   // the sequence of the run's first unit block
  std::uint16_t frames = 0;  // of each unit block
  // Frames a leading run of blocks may have instead: the block size told, before the
  // plug-in has seen that the host processes less (0: none).
  std::uint16_t leadFrames = 0;
};

struct UnitBlockFindings {
  std::uint64_t requests = 0;      // unit blocks asked for
  std::uint64_t shares = 0;        // requests for channels of a block asked for before
  std::uint64_t inOrder = 0;       // the next sequence, as due
  std::uint64_t repeated = 0;      // a channel of a sequence asked for again
  std::uint64_t skippedAhead = 0;  // a sequence other than the next
  std::uint64_t leading = 0;       // for leadFrames, before any for frames
  std::uint64_t wrongFrames = 0;   // for other frames
  std::uint64_t askedFrames = 0;   // the frames of every request, added up
  std::uint32_t last = 0;          // the last sequence asked for
  std::uint64_t audio = 0, midi = 0;
  std::uint64_t lateAudio = 0, lateMidi = 0;  // after their block's request
  std::uint64_t unasked = 0;      // audio of a block never asked for, or of a channel its request leaves out
  std::uint64_t audioFrames = 0;  // audio of other frames than its block's
  std::map<std::uint16_t, std::uint64_t> framesAsked;  // requests per frames asked

  // Each sequence once, in order, from the first; the audio and MIDI in time and asked for.
  bool Clean() const {
    return repeated == 0 && skippedAhead == 0 && wrongFrames == 0 && lateAudio == 0 && lateMidi == 0 && unasked == 0 &&
           audioFrames == 0;
  }
};
std::ostream& operator<<(std::ostream& out, const UnitBlockFindings& findings);

// `received` in the order the unit received it.
UnitBlockFindings CheckUnitBlocks(const std::vector<simunit::ReceivedDatagram>& received,
                                  const UnitBlockExpectation& expected);

}  // namespace e2e
