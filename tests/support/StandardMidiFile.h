#pragma once
// A Standard MIDI File of one track (format 0), as a host reads a MIDI clip: channel
// messages at ticks of the given resolution, at the file's default tempo (120 beats a
// minute); messages of one tick keep the order they were added in.
#include <string>
#include <vector>

namespace testsupport {

class StandardMidiFile {
 public:
  explicit StandardMidiFile(int ticksPerBeat) : ticksPerBeat_(ticksPerBeat) {}

  void Add(long tick, unsigned char status, unsigned char data1, unsigned char data2);
  // The file's bytes, the track ended by its end-of-track event.
  std::string Bytes() const;

 private:
  struct Message {
    long tick;
    unsigned char bytes[3];
  };

  int ticksPerBeat_;
  std::vector<Message> messages_;
};

}  // namespace testsupport
