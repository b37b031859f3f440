#pragma once
// What pelorin-vst-host does with each call of a run as it comes: writes the output with
// the plug-in's delay taken off its start (its tail then plays the input's end out), or
// as played; writes the input fed to its copy; compares; notes whether any sound went in
// or came out; moves the progress line. Nothing here grows with the run's length.
#include <cstddef>
#include <string>
#include <vector>

#include "OutputComparison.h"
#include "ProgressLine.h"
#include "Renderer.h"
#include "SoundFileWriter.h"

namespace vsthost {

struct RunTargets {
  SoundFileWriter* output = nullptr;
  SoundFileWriter* inputCopy = nullptr;
  OutputComparison* comparison = nullptr;
  ProgressLine* progress = nullptr;
};

class RunOutput : public BlockListener {
 public:
  // The output written is the frames from `skip` on, `inputFrames` of them.
  RunOutput(std::size_t inputFrames, std::size_t skip, RunTargets targets);

  void heard(std::size_t position, const std::vector<const float*>& inputs,
             const std::vector<std::vector<float>>& outputs, VstInt32 frames) override;

  bool inputSounded() const { return inputSounded_; }
  bool outputSounded() const { return outputSounded_; }
  // The first failure to write --out, then --write-input; empty when both went well.
  const std::string& outputError() const { return outputError_; }
  const std::string& inputCopyError() const { return inputCopyError_; }

 private:
  static bool Sounds(const float* samples, std::size_t frames);
  void write(SoundFileWriter* file, std::string& error, const std::vector<const float*>& channels, std::size_t frames);

  std::size_t inputFrames_;
  std::size_t skip_;
  RunTargets targets_;
  bool inputSounded_ = false;
  bool outputSounded_ = false;
  std::string outputError_, inputCopyError_;
  std::vector<const float*> pointers_;
};

}  // namespace vsthost
