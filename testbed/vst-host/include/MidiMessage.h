#pragma once
// A channel message (note, controller, program, pressure, pitch bend) at its time
// from the start of the signal; messages of one data byte leave data2 at 0.
namespace vsthost {

struct MidiMessage {
  double seconds = 0.0;
  unsigned char status = 0;
  unsigned char data1 = 0;
  unsigned char data2 = 0;
};

}  // namespace vsthost
