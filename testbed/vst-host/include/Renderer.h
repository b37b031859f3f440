#pragma once
// Runs whole signals through a loaded plug-in, block by block, with MIDI.
#include <atomic>
#include <vector>

#include "AudioData.h"
#include "MidiMessage.h"
#include "VstHost.h"

namespace vsthost {

struct RenderOptions {
  // In time order; each goes out with the block its frame falls in, at its offset
  // there. Messages at or past the end of the signal are not sent.
  std::vector<MidiMessage> midi;
  // One block per block's duration, as an audio device asks, instead of at full speed.
  bool realtime = false;
  // Non-zero (a signal's number) stops the run before the next block; the output then
  // ends with the last block processed.
  const std::atomic<int>* stop = nullptr;
};

class Renderer {
 public:
  // Output has the plug-in's output count of channels and the input's length (less
  // when stopped); the last block may be short.
  static AudioData render(VstHost& host, const AudioData& input, VstInt32 blockFrames,
                          const RenderOptions& options = {});
};

}  // namespace vsthost
