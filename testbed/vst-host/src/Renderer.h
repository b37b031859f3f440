#pragma once
// Runs whole signals through a loaded plug-in, block by block.
#include "AudioData.h"
#include "VstHost.h"

namespace vsthost {

class Renderer {
 public:
  // Output has the plug-in's output count of channels and the input's length; the
  // last block may be short.
  static AudioData render(VstHost& host, const AudioData& input, VstInt32 blockFrames);
};

}  // namespace vsthost
