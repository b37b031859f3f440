#pragma once
// Runs signals through a loaded plug-in, block by block, with MIDI: whole ones in memory,
// or long ones streamed from a source a piece at a time.
#include <atomic>
#include <cstddef>
#include <vector>

#include "AudioData.h"
#include "AudioSource.h"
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
  // Silence fed after the input, in the same blocks, so that what a plug-in holds back
  // (its delay) plays out, as a DAW's export runs on past the end.
  std::size_t tailFrames = 0;
};

// Hears every call of a streamed run as it is made, on the thread that runs it.
class BlockListener {
 public:
  virtual ~BlockListener() = default;
  // `position`: the call's first frame from the start of the run (the tail's frames
  // counted on from the input's end); `inputs` what was fed, `outputs` what came out.
  virtual void heard(std::size_t position, const std::vector<const float*>& inputs,
                     const std::vector<std::vector<float>>& outputs, VstInt32 frames) = 0;
};

class Renderer {
 public:
  // Output has the plug-in's output count of channels and the input's length (less
  // when stopped); the last block may be short.
  static AudioData render(VstHost& host, const AudioData& input, VstInt32 blockFrames,
                          const RenderOptions& options = {});
  // The input, then the tail, in calls of `blockFrames` (the last may be short), read a
  // few thousand frames at a time: nothing grows with the length. The frames processed,
  // tail included.
  static std::size_t stream(VstHost& host, AudioSource& input, VstInt32 blockFrames, const RenderOptions& options,
                            BlockListener& listener);
};

}  // namespace vsthost
