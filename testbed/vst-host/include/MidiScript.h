#pragma once
// The MIDI a command-line run plays: notes written as "TIME:KEY[:VELOCITY[:LENGTH]]" and
// the channel messages of a standard MIDI file, merged in time order.
#include <cstddef>
#include <string>
#include <vector>

#include "MidiMessage.h"

namespace vsthost {

class MidiScript {
 public:
  // Key KEY (0-127) on MIDI channel 1 at TIME seconds from the start, velocity VELOCITY
  // (1-127, default 100), for LENGTH seconds (default 0.5): appends the note-on and its
  // note-off; false for any other text.
  static bool parseNote(const char* text, std::vector<MidiMessage>& notes);
  // The file's messages (none when `file` is empty) and `notes`, stably sorted by time;
  // false with a reason in `error` when the file cannot be read.
  static bool gather(const std::string& file, const std::vector<MidiMessage>& notes, std::vector<MidiMessage>& messages,
                     std::string& error);
  // A run given MIDI and no length lasts until one second after its last message.
  static std::size_t framesToHear(const std::vector<MidiMessage>& messages, double sampleRate);
};

}  // namespace vsthost
