#include "Renderer.h"

#include <algorithm>

namespace vsthost {

AudioData Renderer::render(VstHost& host, const AudioData& input, VstInt32 blockFrames) {
  AudioData output;
  output.sampleRate = input.sampleRate;
  AEffect* effect = host.effect();
  if (!effect || blockFrames <= 0) return output;
  std::size_t total = input.frames();
  output.channels.assign(static_cast<std::size_t>(std::max(effect->numOutputs, 0)), std::vector<float>(total));
  std::vector<std::vector<float>> block;
  for (std::size_t pos = 0; pos < total; pos += static_cast<std::size_t>(blockFrames)) {
    auto frames = static_cast<VstInt32>(std::min<std::size_t>(static_cast<std::size_t>(blockFrames), total - pos));
    std::vector<const float*> inputs;
    for (const auto& channel : input.channels) inputs.push_back(channel.data() + pos);
    host.processBlock(inputs, block, frames);
    for (std::size_t c = 0; c < block.size() && c < output.channels.size(); ++c)
      std::copy(block[c].begin(), block[c].end(), output.channels[c].begin() + static_cast<std::ptrdiff_t>(pos));
  }
  return output;
}

}  // namespace vsthost
