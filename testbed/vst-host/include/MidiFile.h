#pragma once
// Standard MIDI files (formats 0 and 1) read into channel messages with their times
// in seconds, through the file's tempo map or its SMPTE time base. System exclusive
// and meta events other than tempo are skipped.
#include <string>
#include <vector>

#include "MidiMessage.h"

namespace vsthost {

class MidiFile {
 public:
  // False with a reason in `error` for anything that is not a well-formed file.
  static bool read(const std::string& path, std::vector<MidiMessage>& messages, std::string& error);
  // The same from the file's bytes; messages come in time order, tracks merged.
  static bool parse(const std::string& bytes, std::vector<MidiMessage>& messages, std::string& error);
};

}  // namespace vsthost
