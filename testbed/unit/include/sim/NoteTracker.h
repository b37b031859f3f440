#pragma once
// The instrument side of the unit: which notes sound on which channel, frame by
// frame, from the MIDI received for each sequence. Every sounding note adds its voice
// (NoteVoice) to both sides of its channel from the frame its event names within its
// block; MIDI that comes for a block already played takes effect at the start of the
// next one.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <tuple>
#include <vector>

#include "codec/Datagrams.h"
#include "sim/UnitConfig.h"

namespace simunit {

class NoteTracker {
 public:
  // Keeps the events until the request for their block, or a later one, comes.
  void Add(const unitcodec::MidiDatagram& midi);
  // Plays the MIDI of block `sequence` and earlier, and remembers what then sounds.
  void Advance(std::uint32_t sequence);
  // Adds what the notes give `channel` to each frame of block `sequence`, both sides, in
  // `voice`: nothing when none sound or the block lies before every remembered one. One
  // look for the block, not one a frame: the unit renders every channel of every request so.
  void AddLevels(std::uint32_t sequence, unsigned channel, NoteVoice voice, std::span<float> left,
                 std::span<float> right) const;

 private:
  struct Pending {
    std::uint32_t sequence;
    std::vector<unitcodec::MidiEvent> events;
  };
  using Levels = std::array<float, kChannelCount>;
  using NoteKey = std::tuple<unsigned, unsigned, unsigned>;  // audio channel, MIDI channel, note
  // Where a note began: its block and the frame in it.
  struct Onset {
    std::uint32_t sequence;
    std::int32_t frame;
  };
  // What sounds from `frame` on, until the next step.
  struct Step {
    std::int32_t frame;
    Levels levels;
    std::map<NoteKey, Onset> notes;
  };
  struct Snapshot {
    std::uint32_t sequence;
    std::vector<Step> steps;  // the first at frame 0, frames rising
  };

  void Play(const unitcodec::MidiEvent& event, Onset at);
  Step Sounding(std::int32_t frame) const;
  // What the notes of `step` give `channel` at `frame` of block `sequence` of `frames`.
  static float CountingLevel(const Step& step, unsigned channel, std::uint32_t sequence, std::size_t frames,
                             std::size_t frame);

  std::deque<Pending> pending_;
  std::map<NoteKey, Onset> sounding_;
  std::deque<Snapshot> snapshots_;
};

}  // namespace simunit
