/*
 * Builds the unit's stereo answer to an audio request for one channel. The block comes from stored
 * input, either scaled by the gain or handed to a processor, and the tracked notes are added on
 * top.
 */
#include "sim/BlockRenderer.h"

#include <algorithm>
#include <span>

namespace simunit {

unitcodec::AudioDatagram BlockRenderer::Render(const unitcodec::AudioRequestDatagram& request, unsigned channel,
                                               const RenderSettings& settings) const {
  unitcodec::AudioDatagram reply;
  reply.head.version = unitcodec::kVersion;
  reply.head.time = request.head.time;
  // Unsigned, so it wraps: request 2 with a delay of 3 names block 4294967295.
  reply.head.sequence = request.head.sequence - settings.delayBlocks;
  reply.channel = static_cast<std::uint16_t>(channel);
  reply.frames = request.frames;
  reply.channelCount = 2;
  reply.format = 321;
  reply.samples.assign(2 * std::size_t{reply.frames}, 0.0f);

  const std::span<float> left(reply.samples.data(), reply.frames);
  const std::span<float> right(reply.samples.data() + reply.frames, reply.frames);
  const unitcodec::AudioDatagram* input = inputs_.Find(channel, reply.head.sequence);
  // The processor is called even when no input block was found; its input pointer is then null.
  if (settings.processor) {
    settings.processor(BlockInput{channel, reply.head.sequence, input}, left, right);
  } else if (input) {
    const std::size_t frames = std::min<std::size_t>(reply.frames, input->frames);
    for (std::size_t i = 0; i < frames; ++i) {
      left[i] = settings.gain * input->Sample(0, i);
      right[i] = settings.gain * input->Sample(1, i);
    }
  }

  notes_.AddLevels(reply.head.sequence, channel, settings.noteVoice, left, right);
  return reply;
}

}  // namespace simunit
