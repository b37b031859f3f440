#include "RunOutput.h"

#include <algorithm>

namespace vsthost {

RunOutput::RunOutput(std::size_t inputFrames, std::size_t skip, RunTargets targets)
    : inputFrames_(inputFrames), skip_(skip), targets_(targets) {}

bool RunOutput::Sounds(const float* samples, std::size_t frames) {
  return std::any_of(samples, samples + frames, [](float s) { return s != 0.0f; });
}

void RunOutput::write(SoundFileWriter* file, std::string& error, const std::vector<const float*>& channels,
                      std::size_t frames) {
  // After a failure the file is left as it is: the error says why once.
  if (file && error.empty() && frames > 0) file->write(channels, frames, error);
}

void RunOutput::heard(std::size_t position, const std::vector<const float*>& inputs,
                      const std::vector<std::vector<float>>& outputs, VstInt32 frames) {
  const auto count = static_cast<std::size_t>(frames);
  if (targets_.comparison) targets_.comparison->add(position, inputs, outputs, count);
  // The input fed, up to its end (the tail is silence of the host's own).
  const std::size_t fed = position < inputFrames_ ? std::min(count, inputFrames_ - position) : 0;
  for (const float* channel : inputs) inputSounded_ = inputSounded_ || Sounds(channel, fed);
  write(targets_.inputCopy, inputCopyError_, inputs, fed);
  for (const auto& channel : outputs) outputSounded_ = outputSounded_ || Sounds(channel.data(), count);
  // The output's frames [skip, skip + input) of the run's timeline.
  const std::size_t from = std::max(position, skip_);
  const std::size_t to = std::min(position + count, skip_ + inputFrames_);
  if (from < to) {
    pointers_.resize(outputs.size());
    for (std::size_t c = 0; c < outputs.size(); ++c) pointers_[c] = outputs[c].data() + (from - position);
    write(targets_.output, outputError_, pointers_, to - from);
  }
  if (targets_.progress) targets_.progress->update(std::min(position + count, inputFrames_));
}

}  // namespace vsthost
