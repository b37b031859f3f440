#pragma once
// What a stereo plug-in fed its unit, call after call: the audio of each call's block in the
// order of the calls (the datagrams' sequence numbers), and whether the host's transport
// played in it (kVstTransportPlaying in the time the call carried). The plug-in owes its
// output as a function of this stream, whatever the host fed it.
#include <cstddef>
#include <string>
#include <vector>

#include "sim/ReceivedDatagram.h"

namespace testsupport {

struct FedStream {
  long blockFrames = 0;
  std::vector<float> samples;  // interleaved, the first call's block first
  std::vector<bool> playing;   // by call
  std::string gap;             // why the stream is not whole; empty when it is

  // From the audio datagrams a unit received, in any order, each a whole block of
  // `blockFrames`.
  static FedStream FromReceived(const std::vector<simunit::ReceivedDatagram>& audio, long blockFrames);

  long Frames() const { return static_cast<long>(samples.size() / 2); }
  float Sample(long frame, int channel) const { return samples[2 * static_cast<std::size_t>(frame) + channel]; }
  // The last call in which the transport played; -1 if none did.
  long LastPlayingCall() const;
};

}  // namespace testsupport
