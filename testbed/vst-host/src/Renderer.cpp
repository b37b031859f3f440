#include "Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace vsthost {

AudioData Renderer::render(VstHost& host, const AudioData& input, VstInt32 blockFrames, const RenderOptions& options) {
  AudioData output;
  output.sampleRate = input.sampleRate;
  AEffect* effect = host.effect();
  if (!effect || blockFrames <= 0) return output;
  std::size_t total = input.frames();
  output.channels.assign(static_cast<std::size_t>(std::max(effect->numOutputs, 0)), std::vector<float>(total));
  auto frameOf = [&](const MidiMessage& m) {
    return static_cast<std::size_t>(std::max(0.0, std::round(m.seconds * input.sampleRate)));
  };
  auto nextMidi = options.midi.begin();
  std::vector<std::vector<float>> block;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t pos = 0; pos < total; pos += static_cast<std::size_t>(blockFrames)) {
    if (options.stop && options.stop->load(std::memory_order_relaxed) != 0) {
      for (auto& channel : output.channels) channel.resize(pos);
      break;
    }
    if (options.realtime) {
      // Each block is due when the previous one would have played.
      const std::chrono::duration<double> played(static_cast<double>(pos) / input.sampleRate);
      std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(played));
    }
    auto frames = static_cast<VstInt32>(std::min<std::size_t>(static_cast<std::size_t>(blockFrames), total - pos));
    for (; nextMidi != options.midi.end() && frameOf(*nextMidi) < pos + static_cast<std::size_t>(frames); ++nextMidi)
      host.queueMidi(nextMidi->status, nextMidi->data1, nextMidi->data2,
                     static_cast<VstInt32>(std::max(frameOf(*nextMidi), pos) - pos));
    std::vector<const float*> inputs;
    for (const auto& channel : input.channels) inputs.push_back(channel.data() + pos);
    host.processBlock(inputs, block, frames);
    for (std::size_t c = 0; c < block.size() && c < output.channels.size(); ++c)
      std::copy(block[c].begin(), block[c].end(), output.channels[c].begin() + static_cast<std::ptrdiff_t>(pos));
  }
  return output;
}

}  // namespace vsthost
