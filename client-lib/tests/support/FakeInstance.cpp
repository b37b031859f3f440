/*
 * Backs the fake's receive ring with zeroed heap blocks and records the client's calls, running
 * the test's hook only after the record is updated.
 */
#include "FakeInstance.h"

#include <cstring>

FakeInstance::FakeInstance(std::uint32_t unit, int channel, int frames) : unitAddress(unit), audioChannel(channel) {
  SetBufferFrames(frames);
}

void FakeInstance::SetBufferFrames(int frames) {
  // Freeing the old blocks first makes earlier slot pointers invalid, and leaves the ring empty
  // when the count is negative.
  slots_.clear();
  frames_ = frames < 0 ? 0 : frames;
  if (frames < 0) return;
  const std::size_t bytes = AudioPacketBytes(static_cast<std::size_t>(frames));
  for (int i = 0; i < kSlots; ++i) {
    slots_.emplace_back(new unsigned char[bytes]);
    std::memset(slots_.back().get(), 0, bytes);
  }
}

AudioPacket* FakeInstance::getReceiveSlot(int index) {
  if (index < 0 || index >= static_cast<int>(slots_.size())) return nullptr;
  return reinterpret_cast<AudioPacket*>(slots_[static_cast<std::size_t>(index)].get());
}

std::vector<float> FakeInstance::SlotSamples(int index, int channel) {
  const AudioPacket* slot = getReceiveSlot(index);
  if (!slot) return {};
  // Channels lie one after the other, not interleaved: with 64 frames, channel 1 starts at sample
  // 64.
  const float* first = AudioSamples(slot) + static_cast<std::size_t>(channel) * frames_;
  return std::vector<float>(first, first + frames_);
}

void FakeInstance::setBufferSizeMismatch(bool mismatch) {
  bufferSizeMismatch = mismatch;
  ++mismatchCalls;
}

void FakeInstance::setSampleRateMismatch(bool mismatch) {
  sampleRateMismatch = mismatch;
  ++mismatchCalls;
}

void FakeInstance::setLatency(std::uint32_t blocks) {
  latencies.push_back(blocks);
  // Stored before the hook runs, so a hook that calls getLatency sees the new value.
  latency = blocks;
  if (duringCallout) duringCallout();
}

void FakeInstance::updateChannelBusy() {
  ++updateChannelBusyCalls;
  if (duringCallout) duringCallout();
}
