#pragma once
// The instrument side of the unit: which notes sound on which channel, block by
// block, from the MIDI received for each sequence. Every sounding note adds a
// constant (note / 128) to both sides of its channel.

#include <array>
#include <cstdint>
#include <deque>
#include <set>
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
  // What the notes give `channel` in block `sequence`: 0 when none sound or the
  // block lies before every remembered one.
  float Level(std::uint32_t sequence, unsigned channel) const;

 private:
  struct Pending {
    std::uint32_t sequence;
    std::vector<unitcodec::MidiEvent> events;
  };
  struct Snapshot {
    std::uint32_t sequence;
    std::array<float, kChannelCount> levels;
  };

  void Play(const unitcodec::MidiEvent& event);
  std::array<float, kChannelCount> Levels() const;

  std::deque<Pending> pending_;
  std::set<std::tuple<unsigned, unsigned, unsigned>> sounding_;  // audio channel, MIDI channel, note
  std::deque<Snapshot> snapshots_;
};

}  // namespace simunit
