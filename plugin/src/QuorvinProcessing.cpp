// Block processing on the host's audio thread: no allocation, no lock but the
// processing lock, and only atomics of the GUI side's state.
#include <algorithm>
#include <cstring>

#include "DebugMessage.h"
#include "ProcessLockGuard.h"
#include "StreamLockGuard.h"
#include "ProcessTraces.h"
#include "Quorvin.h"
#include "QuorvinClient.h"
#include "Routing.h"

namespace {

void Silence(float* channel, VstInt32 frames) {
  if (channel && frames > 0) std::memset(channel, 0, static_cast<std::size_t>(frames) * sizeof(float));
}

void SilenceOutputs(float** outputs, VstInt32 frames) {
  Silence(outputs[0], frames);
  Silence(outputs[1], frames);
}

}  // namespace

QUORVIN_AUDIO_PATH const VstTimeInfo* Quorvin::timeFor(VstTimeInfo& fallback) {
  if (const VstTimeInfo* time = getTimeInfo(kTimeInfoMask)) return time;
  // A host without time information: the counter then moves on by itself.
  fallback = VstTimeInfo{};
  fallback.sampleRate = sampleRate;
  return &fallback;
}

QUORVIN_AUDIO_PATH void Quorvin::advanceBufferCount(const VstTimeInfo& time) {
  if (bufferCounted_) return;
  const double value = timeMode_ == 1 ? time.samplePos : timeMode_ == 2 ? time.ppqPos : time.nanoSeconds;
  const int span = unitBlocks().span;
  bufferCount_.store(span > 1 ? QuorvinClient::NextBlocks(this, value, static_cast<std::uint32_t>(span))
                              : QuorvinClient::NextBlock(this, value),
                     std::memory_order_relaxed);
  bufferCounted_ = true;
}

QUORVIN_AUDIO_PATH void Quorvin::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
  if (!outputs || frames <= 0) return;
  // What the host processes, whether or not a unit is ready: the latency menu shows it.
  if (!coalesce_ && frames != processedFrames_.load(std::memory_order_relaxed)) {
    processedFrames_.store(frames, std::memory_order_relaxed);
    pendingRefreshes_.fetch_or(kRebuildLatencyMenu);
  }
  const StreamSettingsValue settings = settings_.load();
  // A host block too large to stream is silent (setBlockSize said why).
  const QuorvinClient::UnitBlocks parts = unitBlocks();
  if (!settings.ready || parts.span == 0) {
    SilenceOutputs(outputs, frames);
    return;
  }
  // Asked before the lock: a host may take a lock of its own to answer, one its other
  // thread holds while it calls us for something that takes the processing lock.
  VstTimeInfo fallback;
  const VstTimeInfo* time = timeFor(fallback);
  ProcessLockGuard guard;
  // Split host blocks are padded to their parts: a shorter one keeps the delay.
  if (!coalesce_ && parts.span == 1 && frames != blockFrames_.load(std::memory_order_relaxed)) {
    // Reported by the GUI side: a host call from here would repeat on every block.
    const VstInt32 delay = frames * latency_.load(std::memory_order_relaxed);
    if (delay != reportedDelay_.load(std::memory_order_relaxed)) pendingDelay_.store(delay);
  }
  traces_->beforeProcessing(*this, *time, frames);
  if (coalesce_) {
    processCoalesced(settings, inputs, outputs, frames, *time);
  } else if (parts.span > 1) {
    processParts(settings, inputs, outputs, frames, *time, parts);
  } else {
    processDirect(settings, inputs, outputs, frames, *time);
  }
  traces_->afterProcessing(*this, settings, inputs, outputs, frames);
}

QUORVIN_AUDIO_PATH void Quorvin::processDirect(const StreamSettingsValue& settings, float** inputs, float** outputs,
                                               VstInt32 frames, const VstTimeInfo& time) {
  advanceBufferCount(time);
  bufferCounted_ = false;
  float* first = inputs ? inputs[0] : nullptr;
  float* second = inputs && kBuild.numInputs > 1 ? inputs[1] : nullptr;
  const std::uint32_t unit = settings.address();
  if constexpr (kBuild.sendsAudio) {
    if (first && second && unit && settings.audioEnabled && !settings.channelBusy) {
      QuorvinClient::SendAudio(unit, static_cast<std::uint32_t>(settings.audioChannel()), &time, first, second, frames);
    }
  }
  QuorvinClient::ReceiveAudio();
  // The block's request waits for this part, which processEvents may have begun.
  QuorvinClient::FinishBlock(this, &time);
  countBlock(playDirect(settings, outputs, frames), settings.audioEnabled);
}

QUORVIN_AUDIO_PATH bool Quorvin::playDirect(const StreamSettingsValue& settings, float** outputs, VstInt32 frames) {
  const std::uint32_t wanted = bufferCount_.load(std::memory_order_relaxed) -
                               static_cast<std::uint32_t>(latency_.load(std::memory_order_relaxed));
  const StreamLockGuard filing;
  const float* left = settings.audioEnabled ? ring_.samplesOf(wanted, 0) : nullptr;
  const float* right = settings.audioEnabled ? ring_.samplesOf(wanted, 1) : nullptr;
  if (!left || !right) {
    SilenceOutputs(outputs, frames);
    return false;
  }
  // A block longer than the slots plays what the slot has, then silence.
  const VstInt32 playable = std::min(frames, ring_.frames());
  const std::size_t bytes = static_cast<std::size_t>(playable) * sizeof(float);
  for (int channel = 0; channel < 2; ++channel) {
    float* out = outputs[channel];
    if (!out) continue;
    std::memcpy(out, channel == 0 ? left : right, bytes);
    Silence(out + playable, frames - playable);
  }
  return true;
}

QUORVIN_AUDIO_PATH void Quorvin::processCoalesced(const StreamSettingsValue& settings, float** inputs, float** outputs,
                                                  VstInt32 frames, const VstTimeInfo& time) {
  const int blockFrames = blockFrames_.load(std::memory_order_relaxed);
  const std::size_t needed = static_cast<std::size_t>(blockFrames > 0 ? blockFrames : 1);
  if (kBuild.sendsAudio && (coalesceIn_[0].size() < needed || coalesceIn_[1].size() < needed)) {
    DebugMessagePrint("%s::%s(%d) - Bad m_coalesceIn buffer size\n", "Quorvin", "Quorvin::processReplacing", __LINE__);
    return;
  }
  if (coalesceOut_[0].size() < needed || coalesceOut_[1].size() < needed) {
    DebugMessagePrint("%s::%s(%d) - Bad m_coalesceOut buffer size\n", "Quorvin", "Quorvin::processReplacing", __LINE__);
    return;
  }
  applyCoalescingRestart();
  float* in[2] = {inputs && kBuild.numInputs > 0 ? inputs[0] : nullptr,
                  inputs && kBuild.numInputs > 1 ? inputs[1] : nullptr};

  // A host block may end inside a coalesced block or run past its end; it is cut into
  // pieces that each lie within one coalesced block.
  VstInt32 done = 0;
  while (done < frames) {
    if (coalescePos_ == 0) countBlock(startCoalescedBlock(settings, time), settings.audioEnabled);
    const VstInt32 piece = std::min(frames - done, blockFrames - coalescePos_);
    const std::size_t bytes = static_cast<std::size_t>(piece) * sizeof(float);
    const std::size_t at = static_cast<std::size_t>(coalescePos_);
    for (int channel = 0; channel < 2; ++channel) {
      if (kBuild.sendsAudio) {
        float* collected = coalesceIn_[channel].data() + at;
        if (settings.audioEnabled && in[channel]) {
          std::memcpy(collected, in[channel] + done, bytes);
        } else {
          std::memset(collected, 0, bytes);
        }
      }
      if (float* out = outputs[channel]) {
        if (settings.audioEnabled) {
          std::memcpy(out + done, coalesceOut_[channel].data() + at, bytes);
        } else {
          Silence(out + done, piece);
        }
      }
    }
    coalescePos_ += piece;
    done += piece;
    if (coalescePos_ >= blockFrames) finishCoalescedBlock(settings);
  }
}

QUORVIN_AUDIO_PATH void Quorvin::applyCoalescingRestart() {
  if (!coalescingRestart_.exchange(false, std::memory_order_acquire)) return;
  for (auto& buffer : coalesceIn_) std::fill(buffer.begin(), buffer.end(), 0.0f);
  for (auto& buffer : coalesceOut_) std::fill(buffer.begin(), buffer.end(), 0.0f);
  coalescePos_ = 0;
}

QUORVIN_AUDIO_PATH bool Quorvin::startCoalescedBlock(const StreamSettingsValue& settings, const VstTimeInfo& time) {
  QuorvinClient::ReceiveAudio();
  savedTimeInfo_ = time;
  const QuorvinClient::UnitBlocks parts = unitBlocks();
  if (parts.span > 1) {
    // The parts of the block to come start one past the count.
    return fetchParts(settings, coalesceOut_[0].data(), coalesceOut_[1].data(),
                      blockFrames_.load(std::memory_order_relaxed), parts,
                      bufferCount_.load(std::memory_order_relaxed) + 1);
  }
  const std::uint32_t wanted = bufferCount_.load(std::memory_order_relaxed) + 1 -
                               static_cast<std::uint32_t>(latency_.load(std::memory_order_relaxed));
  const StreamLockGuard filing;
  const float* left = settings.audioEnabled ? ring_.samplesOf(wanted, 0) : nullptr;
  const float* right = settings.audioEnabled ? ring_.samplesOf(wanted, 1) : nullptr;
  const std::size_t samples = std::min(coalesceOut_[0].size(), static_cast<std::size_t>(ring_.frames()));
  bool played = false;
  if (left && right) {
    std::copy_n(left, samples, coalesceOut_[0].begin());
    std::copy_n(right, samples, coalesceOut_[1].begin());
    played = true;
  } else {
    std::fill(coalesceOut_[0].begin(), coalesceOut_[0].end(), 0.0f);
    std::fill(coalesceOut_[1].begin(), coalesceOut_[1].end(), 0.0f);
  }
  return played;
}

QUORVIN_AUDIO_PATH void Quorvin::finishCoalescedBlock(const StreamSettingsValue& settings) {
  advanceBufferCount(savedTimeInfo_);
  bufferCounted_ = false;
  const std::uint32_t unit = settings.address();
  const QuorvinClient::UnitBlocks parts = unitBlocks();
  if (parts.span > 1) {
    finishCoalescedParts(settings, parts);
    return;
  }
  if (saveList_ && saveList_->size() > 0) {
    // Events of a host block that ran past this block wait for the block they fall in.
    saveList_->sendBefore(blockFrames_.load(std::memory_order_relaxed), [&](const VstEvents* due) {
      if (unit) QuorvinClient::SendMidi(unit, &savedTimeInfo_, due);
    });
  }
  if constexpr (kBuild.sendsAudio) {
    if (unit && settings.audioEnabled && !settings.channelBusy) {
      QuorvinClient::SendAudio(unit, static_cast<std::uint32_t>(settings.audioChannel()), &savedTimeInfo_,
                               coalesceIn_[0].data(), coalesceIn_[1].data(),
                               blockFrames_.load(std::memory_order_relaxed));
    }
  }
  QuorvinClient::FinishBlock(this, &savedTimeInfo_);
  coalescePos_ = 0;
}

// A coalesced block too large for one datagram goes out as its unit blocks.
QUORVIN_AUDIO_PATH void Quorvin::finishCoalescedParts(const StreamSettingsValue& settings,
                                                      QuorvinClient::UnitBlocks parts) {
  const std::uint32_t unit = settings.address();
  const std::uint32_t first = bufferCount_.load(std::memory_order_relaxed) - static_cast<std::uint32_t>(parts.span - 1);
  if (saveList_ && saveList_->size() > 0) {
    saveList_->sendBefore(blockFrames_.load(std::memory_order_relaxed), [&](const VstEvents* due) {
      if (unit) sendEventParts(*due, unit, savedTimeInfo_, parts, first, -1);
    });
  }
  if constexpr (kBuild.sendsAudio) {
    // The buffers hold the parts whole, silence after the block.
    if (unit && settings.audioEnabled && !settings.channelBusy) {
      sendAudioParts(settings, savedTimeInfo_, coalesceIn_[0].data(), coalesceIn_[1].data(), parts, first);
    }
  }
  QuorvinClient::FinishBlock(this, &savedTimeInfo_);
  coalescePos_ = 0;
}

QUORVIN_AUDIO_PATH void Quorvin::countBlock(bool played, bool audioEnabled) {
  lastBlockPlayed_ = played;
  if (hysteresis_.update(played) && audioEnabled) QuorvinClient::SetAudioDropouts(true);
}

QUORVIN_AUDIO_PATH VstInt32 Quorvin::processEvents(VstEvents* events) {
  const StreamSettingsValue settings = settings_.load();
  if (!settings.ready) return 0;
  VstTimeInfo fallback;
  const VstTimeInfo* time = timeFor(fallback);
  if (events) traces_->midi(*this, *events, *time);
  if (coalesce_ && saveList_) {
    if (events) saveEvents(*events, settings);
    return 1;
  }
  ProcessLockGuard guard;
  advanceBufferCount(*time);
  if (!events || !settings.unitAddressValid) return 1;
  const QuorvinClient::UnitBlocks parts = unitBlocks();
  if (parts.span > 1) {
    const std::uint32_t first =
        bufferCount_.load(std::memory_order_relaxed) - static_cast<std::uint32_t>(parts.span - 1);
    sendEventParts(*events, settings.unitAddress, *time, parts, first,
                   RoutingByte(kBuild, settings.routing, settings.midiTarget));
  } else {
    forwardEvents(*events, settings, *time);
  }
  return 1;
}

QUORVIN_AUDIO_PATH void Quorvin::saveEvents(const VstEvents& events, const StreamSettingsValue& settings) {
  // A restart the GUI side asked for puts the next host block at the start of a block.
  const int position = coalescingRestart_.load(std::memory_order_acquire) ? 0 : coalescePos_;
  VstEvent* const* list = events.events;
  for (VstInt32 i = 0; i < events.numEvents; ++i) {
    const VstEvent* event = list[i];
    if (!event || event->type != kVstMidiType) continue;
    if (saveList_->full()) {
      DebugMessagePrint("%s::%s(%d) - exceeded kSaveMidiEventLimit, skipping\n", "Quorvin", "Quorvin::processEvents",
                        __LINE__);
      return;
    }
    VstMidiEvent& copy = saveList_->append(*reinterpret_cast<const VstMidiEvent*>(event));
    copy.deltaFrames += position;
    copy.midiData[3] = static_cast<char>(RoutingByte(kBuild, settings.routing, settings.midiTarget));
  }
}

// The host's event records stay untouched: the events are copied into our own list,
// stamped there and sent in lists of up to 256, which gives the same datagrams.
QUORVIN_AUDIO_PATH void Quorvin::forwardEvents(const VstEvents& events, const StreamSettingsValue& settings,
                                               const VstTimeInfo& time) {
  const char routingByte = static_cast<char>(RoutingByte(kBuild, settings.routing, settings.midiTarget));
  forwardList_.clear();
  VstEvent* const* list = events.events;
  for (VstInt32 i = 0; i < events.numEvents; ++i) {
    const VstEvent* event = list[i];
    if (!event || event->type != kVstMidiType) continue;
    forwardList_.append(*reinterpret_cast<const VstMidiEvent*>(event)).midiData[3] = routingByte;
    if (forwardList_.full()) {
      QuorvinClient::SendMidi(settings.unitAddress, &time, forwardList_.events());
      forwardList_.clear();
    }
  }
  if (forwardList_.size() > 0) QuorvinClient::SendMidi(settings.unitAddress, &time, forwardList_.events());
  forwardList_.clear();
}
