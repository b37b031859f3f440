/*
 * A streaming client for tests that runs each host block in one pass: number it, send notes and
 * input, collect replies, then play an older block. The library writes returned packets into the
 * ring this object owns, and PlayReceived reads them back by block number. Register has to come
 * before blocks are processed for latency_ to hold the library's value.
 */
#include "StreamingTestInstance.h"

#include <algorithm>
#include <cstring>

#include "QuorvinClient.h"

StreamingTestInstance::StreamingTestInstance(std::uint32_t unitAddress, int channel, int frames)
    : unitAddress_(unitAddress), channel_(channel), frames_(std::max(frames, 0)) {
  // Zeroed like the plug-in's ring: every slot reads as block 0 until filled.
  const std::size_t bytes = AudioPacketBytes(static_cast<std::size_t>(frames_));
  for (int i = 0; i < kSlots; ++i) {
    ring_.emplace_back(new unsigned char[bytes]);
    std::memset(ring_.back().get(), 0, bytes);
  }
}

StreamingTestInstance::~StreamingTestInstance() { Unregister(); }

void StreamingTestInstance::Register() {
  if (registered_) return;
  QuorvinClient::AddInstance(this);
  registered_ = true;
  // Only latency_ is set here, so LatencyTold still reports nothing but calls to setLatency.
  latency_.store(QuorvinClient::BufferLatency());
}

void StreamingTestInstance::Unregister() {
  if (!registered_) return;
  QuorvinClient::RemoveInstance(this);
  registered_ = false;
}

AudioPacket* StreamingTestInstance::getReceiveSlot(int index) {
  if (index < 0 || index >= kSlots) return nullptr;
  return reinterpret_cast<AudioPacket*>(ring_[static_cast<std::size_t>(index)].get());
}

void StreamingTestInstance::setLatency(std::uint32_t blocks) {
  latency_.store(blocks);
  latencyTold_.store(blocks);
}

void StreamingTestInstance::setBufferLatency(std::uint32_t blocks) { QuorvinClient::SetBufferLatency(blocks); }

bool StreamingTestInstance::ProcessBlock(const VstTimeInfo& time, const float* input0, const float* input1,
                                         float* output0, float* output1, const VstEvents* events) {
  // Held until the output is copied, so numbering, sending and reading the ring form one step for
  // instances that share the client.
  QuorvinClient::ProcessLock();
  bufferCount_.store(QuorvinClient::NextBlock(this, time.nanoSeconds));
  if (events && unitAddress_ != 0) QuorvinClient::SendMidi(unitAddress_, &time, events);
  if (input0 && input1 && unitAddress_ != 0 && getAudioEnabled())
    QuorvinClient::SendAudio(unitAddress_, static_cast<std::uint32_t>(channel_), &time, input0, input1, frames_);
  QuorvinClient::ReceiveAudio();
  QuorvinClient::FinishBlock(this, &time);
  const bool played = PlayReceived(output0, output1);
  QuorvinClient::ProcessUnlock();
  (played ? played_ : missed_).fetch_add(1);
  return played;
}

bool StreamingTestInstance::PlayReceived(float* output0, float* output1) {
  const std::size_t channelBytes = sizeof(float) * static_cast<std::size_t>(frames_);
  // At block 20 with latency 3 this wants block 17. In the first blocks the subtraction wraps: 2 -
  // 3 gives 4294967295.
  const std::uint32_t wanted = bufferCount_.load() - latency_.load();
  const AudioPacket* slot = getReceiveSlot(QuorvinClient::ReceiveSlotOf(wanted));
  // A slot is reused, so its sequence must match or it holds another round's block. A zeroed slot
  // passes for block 0, but its frame count of 0 rejects it.
  if (getAudioEnabled() && slot->header.sequence == wanted && slot->frames == frames_) {
    const float* samples = AudioSamples(slot);
    std::memcpy(output0, samples, channelBytes);
    std::memcpy(output1, samples + frames_, channelBytes);
    return true;
  }
  std::memset(output0, 0, channelBytes);
  std::memset(output1, 0, channelBytes);
  return false;
}
