// Host blocks larger than one datagram (UnitBlocks.h): each goes to the unit as several
// unit blocks, each with its own sequence, time, request and reply, and is played back
// from their replies. Audio thread: no allocation, no lock but the processing lock.
#include <algorithm>
#include <cstring>

#include "BlockPartTime.h"
#include "Quorvin.h"
#include "QuorvinClient.h"
#include "Routing.h"
#include "StreamLockGuard.h"

QUORVIN_AUDIO_PATH QuorvinClient::UnitBlocks Quorvin::unitBlocks() const {
  return QuorvinClient::UnitBlocksOf(blockFrames_.load(std::memory_order_relaxed));
}

QUORVIN_AUDIO_PATH void Quorvin::processParts(const StreamSettingsValue& settings, float** inputs, float** outputs,
                                              VstInt32 frames, const VstTimeInfo& time,
                                              QuorvinClient::UnitBlocks parts) {
  advanceBufferCount(time);
  bufferCounted_ = false;
  const std::uint32_t first = bufferCount_.load(std::memory_order_relaxed) - static_cast<std::uint32_t>(parts.span - 1);
  const std::uint32_t unit = settings.address();
  if constexpr (kBuild.sendsAudio) {
    const float* left = inputs ? inputs[0] : nullptr;
    const float* right = inputs && kBuild.numInputs > 1 ? inputs[1] : nullptr;
    if (left && right && unit && settings.audioEnabled && !settings.channelBusy) {
      // A host block shorter than the parts, or parts longer than the host block,
      // go out padded with silence.
      const VstInt32 carried = parts.span * parts.frames;
      bool whole = frames >= carried;
      if (!whole && partsIn_[0].size() >= static_cast<std::size_t>(carried)) {
        for (int channel = 0; channel < 2; ++channel) {
          float* padded = partsIn_[static_cast<std::size_t>(channel)].data();
          std::memcpy(padded, channel == 0 ? left : right, static_cast<std::size_t>(frames) * sizeof(float));
          std::memset(padded + frames, 0, static_cast<std::size_t>(carried - frames) * sizeof(float));
        }
        left = partsIn_[0].data();
        right = partsIn_[1].data();
        whole = true;
      }
      if (whole) sendAudioParts(settings, time, left, right, parts, first);
    }
  }
  QuorvinClient::ReceiveAudio();
  QuorvinClient::FinishBlock(this, &time);
  countBlock(fetchParts(settings, outputs[0], outputs[1], frames, parts, first), settings.audioEnabled);
}

QUORVIN_AUDIO_PATH void Quorvin::sendAudioParts(const StreamSettingsValue& settings, const VstTimeInfo& time,
                                                const float* left, const float* right, QuorvinClient::UnitBlocks parts,
                                                std::uint32_t first) {
  // The instrument never sends audio: its module does not even import the call.
  if constexpr (kBuild.sendsAudio) {
    const auto channel = static_cast<std::uint32_t>(settings.audioChannel());
    for (int part = 0; part < parts.span; ++part) {
      const VstInt32 at = part * parts.frames;
      const VstTimeInfo partTime = TimeInfoAt(time, at);
      QuorvinClient::SendAudioAt(first + static_cast<std::uint32_t>(part), settings.address(), channel, &partTime,
                                 left + at, right + at, parts.frames);
    }
  }
}

QUORVIN_AUDIO_PATH bool Quorvin::fetchParts(const StreamSettingsValue& settings, float* left, float* right,
                                            VstInt32 frames, QuorvinClient::UnitBlocks parts, std::uint32_t first) {
  const std::uint32_t latency =
      QuorvinClient::PartLatency(static_cast<std::uint32_t>(latency_.load(std::memory_order_relaxed)), parts.span);
  float* const outputs[2] = {left, right};
  bool played = settings.audioEnabled;
  const StreamLockGuard filing;
  for (int part = 0; part < parts.span; ++part) {
    const VstInt32 at = part * parts.frames;
    if (at >= frames) break;
    const VstInt32 count = std::min(parts.frames, frames - at);
    const std::uint32_t wanted = first + static_cast<std::uint32_t>(part) - latency;
    const float* sources[2] = {settings.audioEnabled ? ring_.samplesOf(wanted, 0) : nullptr,
                               settings.audioEnabled ? ring_.samplesOf(wanted, 1) : nullptr};
    const bool whole = sources[0] && sources[1];
    played = played && whole;
    for (int channel = 0; channel < 2; ++channel) {
      float* out = outputs[channel];
      if (!out) continue;
      if (whole) {
        std::memcpy(out + at, sources[channel], static_cast<std::size_t>(count) * sizeof(float));
      } else {
        std::memset(out + at, 0, static_cast<std::size_t>(count) * sizeof(float));
      }
    }
  }
  // A host block longer than the parts carry hears silence after them.
  const VstInt32 carried = parts.span * parts.frames;
  for (float* out : outputs) {
    if (out && frames > carried)
      std::memset(out + carried, 0, static_cast<std::size_t>(frames - carried) * sizeof(float));
  }
  return played;
}

// Each event goes with the unit block its frame falls in, timed within it.
QUORVIN_AUDIO_PATH void Quorvin::sendEventParts(const VstEvents& events, std::uint32_t unit, const VstTimeInfo& time,
                                                QuorvinClient::UnitBlocks parts, std::uint32_t first, int routingByte) {
  VstEvent* const* list = events.events;
  for (int part = 0; part < parts.span; ++part) {
    const VstInt32 at = part * parts.frames;
    const VstTimeInfo partTime = TimeInfoAt(time, at);
    const std::uint32_t sequence = first + static_cast<std::uint32_t>(part);
    forwardList_.clear();
    for (VstInt32 i = 0; i < events.numEvents; ++i) {
      const VstEvent* event = list[i];
      if (!event || event->type != kVstMidiType) continue;
      const int eventPart = std::min(std::max(event->deltaFrames, 0) / parts.frames, parts.span - 1);
      if (eventPart != part) continue;
      VstMidiEvent& copy = forwardList_.append(*reinterpret_cast<const VstMidiEvent*>(event));
      copy.deltaFrames -= at;
      if (routingByte >= 0) copy.midiData[3] = static_cast<char>(routingByte);
      if (forwardList_.full()) {
        QuorvinClient::SendMidiAt(sequence, unit, &partTime, forwardList_.events());
        forwardList_.clear();
      }
    }
    if (forwardList_.size() > 0) QuorvinClient::SendMidiAt(sequence, unit, &partTime, forwardList_.events());
  }
  forwardList_.clear();
}
