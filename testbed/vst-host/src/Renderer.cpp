/*
 * Feeds a signal through a loaded effect block by block and hands each block's output to a
 * listener. The streaming loop reads the source in larger pieces, cuts them into blocks, queues
 * the MIDI due in each and ends with an optional tail of silence. Rendering to memory is the same
 * loop with a collecting listener and no tail. Neither path sets the effect's rate or block size
 * or resumes it, so that has to happen beforehand.
 */
#include "Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "AudioDataSource.h"

namespace vsthost {

namespace {

// A run's input is read this many frames at a time, whole blocks of it at least.
constexpr std::size_t kReadFrames = 4096;

// Collects a streamed run's output in memory.
class OutputCollector : public BlockListener {
 public:
  explicit OutputCollector(AudioData& output) : output_(output) {}
  void heard(std::size_t position, const std::vector<const float*>&, const std::vector<std::vector<float>>& outputs,
             VstInt32) override {
    // The copy has no length check: position plus block length must fit the channels, which render
    // ensures by allocating the input's length and dropping the tail.
    for (std::size_t c = 0; c < outputs.size() && c < output_.channels.size(); ++c)
      std::copy(outputs[c].begin(), outputs[c].end(),
                output_.channels[c].begin() + static_cast<std::ptrdiff_t>(position));
  }

 private:
  AudioData& output_;
};

}  // namespace

AudioData Renderer::render(VstHost& host, const AudioData& input, VstInt32 blockFrames, const RenderOptions& options) {
  AudioData output;
  output.sampleRate = input.sampleRate;
  AEffect* effect = host.effect();
  if (!effect || blockFrames <= 0) return output;
  output.channels.assign(static_cast<std::size_t>(std::max(effect->numOutputs, 0)), std::vector<float>(input.frames()));
  AudioDataSource source(input);
  OutputCollector collector(output);
  RenderOptions untailed = options;
  untailed.tailFrames = 0;
  const std::size_t processed = stream(host, source, blockFrames, untailed, collector);
  for (auto& channel : output.channels) channel.resize(processed);
  return output;
}

std::size_t Renderer::stream(VstHost& host, AudioSource& input, VstInt32 blockFrames, const RenderOptions& options,
                             BlockListener& listener) {
  if (!host.effect() || blockFrames <= 0) return 0;
  const auto block = static_cast<std::size_t>(blockFrames);
  // Rounded up to whole blocks, so only the input's last piece can end inside one: blocks of 1000
  // give 5000 frames, blocks of 8192 give 8192.
  const std::size_t pieceFrames = block * std::max<std::size_t>(1, (kReadFrames + block - 1) / block);
  const auto channels = static_cast<std::size_t>(std::max(input.channels(), 0));
  std::vector<std::vector<float>> piece(channels, std::vector<float>(pieceFrames, 0.0f));
  std::vector<float*> readInto(channels);
  std::vector<const float*> inputs(channels);
  std::vector<std::vector<float>> outputs;
  const double rate = input.sampleRate() > 0 ? input.sampleRate() : host.settings().sampleRate;
  auto frameOf = [&](const MidiMessage& m) {
    return static_cast<std::size_t>(std::max(0.0, std::round(m.seconds * rate)));
  };
  auto nextMidi = options.midi.begin();
  // The piece in hand: frames [at, held) of it are still to be fed; past `held` it is silence.
  std::size_t held = 0, at = 0;
  bool ended = false;
  std::size_t tailLeft = options.tailFrames;
  std::size_t pos = 0;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (options.stop && options.stop->load(std::memory_order_relaxed) != 0) break;
    if (at >= held) {
      if (!ended) {
        for (std::size_t c = 0; c < channels; ++c) readInto[c] = piece[c].data();
        held = input.read(readInto, pieceFrames);
        // A short read counts as the end of the input, so a source must fill the piece while it
        // has more.
        ended = held < pieceFrames;
      } else {
        held = 0;
      }
      at = 0;
      for (auto& channel : piece) std::fill(channel.begin() + static_cast<std::ptrdiff_t>(held), channel.end(), 0.0f);
    }
    const std::size_t real = std::min(block, held - at);
    // Silence tops up the last real block before it gets blocks of its own: with blocks of 512,
    // 1000 input frames and a tail of 100, the blocks are 512, 488 + 24 and 76 frames.
    const std::size_t silent = std::min(block - real, tailLeft);
    const std::size_t frames = real + silent;
    if (frames == 0) break;
    tailLeft -= silent;
    if (options.realtime) {
      // Each block is due when the previous one would have played.
      const std::chrono::duration<double> played(static_cast<double>(pos) / rate);
      std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(played));
    }
    // Events must be sorted by time, since the loop stops at the first one not yet due. At 44100
    // Hz an event at 0.02 s is frame 882, so the block starting at 512 gets it with offset 370.
    for (; nextMidi != options.midi.end() && frameOf(*nextMidi) < pos + real; ++nextMidi)
      host.queueMidi(nextMidi->status, nextMidi->data1, nextMidi->data2,
                     static_cast<VstInt32>(std::max(frameOf(*nextMidi), pos) - pos));
    for (std::size_t c = 0; c < channels; ++c) inputs[c] = piece[c].data() + at;
    host.processBlock(inputs, outputs, static_cast<VstInt32>(frames));
    listener.heard(pos, inputs, outputs, static_cast<VstInt32>(frames));
    pos += frames;
    at += block;
  }
  return pos;
}

}  // namespace vsthost
