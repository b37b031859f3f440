// Unit blocks and their parts (UnitBlocks.h): a block larger than one datagram goes to
// the unit as several parts, each with its own sequence, time, request and reply, and is
// played back from their replies. Audio thread: no allocation, no lock but the
// processing lock.
#include <algorithm>
#include <cstring>

#include "BlockPartTime.h"
#include "Quorvin.h"
#include "QuorvinClient.h"
#include "StreamLockGuard.h"

QUORVIN_AUDIO_PATH QuorvinClient::UnitBlocks Quorvin::unitBlocks() const {
  return QuorvinClient::UnitBlocksOf(unitFrames_.load(std::memory_order_relaxed));
}

QUORVIN_AUDIO_PATH void Quorvin::sendAudioParts(const StreamSettingsValue& settings, QuorvinClient::UnitBlocks parts,
                                                std::uint32_t first) {
  // The instrument never sends audio: its module does not even import the call.
  if constexpr (kBuild.sendsAudio) {
    // The last part is padded with silence where the block does not fill it.
    const auto frames = static_cast<std::size_t>(unitFrames_.load(std::memory_order_relaxed));
    const std::size_t carried = static_cast<std::size_t>(parts.span) * static_cast<std::size_t>(parts.frames);
    for (auto& buffer : coalesceIn_) {
      if (carried <= buffer.size())
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(frames),
                  buffer.begin() + static_cast<std::ptrdiff_t>(carried), 0.0f);
    }
    const auto channel = static_cast<std::uint32_t>(settings.audioChannel());
    for (int part = 0; part < parts.span; ++part) {
      const VstInt32 at = part * parts.frames;
      const VstTimeInfo partTime = TimeInfoAt(savedTimeInfo_, at);
      QuorvinClient::SendAudioAt(first + static_cast<std::uint32_t>(part), settings.address(), channel, &partTime,
                                 coalesceIn_[0].data() + at, coalesceIn_[1].data() + at, parts.frames);
    }
  }
}

QUORVIN_AUDIO_PATH std::uint32_t Quorvin::replyBack(QuorvinClient::UnitBlocks parts) const {
  const auto latency = static_cast<std::uint32_t>(latency_.load(std::memory_order_relaxed));
  // A split block plays the replies of the host block a whole number of host blocks back.
  return QuorvinClient::BlocksBack(latency, parts.span);
}

QUORVIN_AUDIO_PATH bool Quorvin::fetchParts(const StreamSettingsValue& settings, QuorvinClient::UnitBlocks parts,
                                            std::uint32_t first, float* const* target) {
  const std::uint32_t back = replyBack(parts);
  bool played = settings.audioEnabled;
  const std::size_t bytes = static_cast<std::size_t>(parts.frames) * sizeof(float);
  for (int part = 0; part < parts.span; ++part) {
    const std::size_t at = static_cast<std::size_t>(part) * static_cast<std::size_t>(parts.frames);
    const std::uint32_t wanted = first + static_cast<std::uint32_t>(part) - back;
    // A reply to a block asked for at another unit block size may have come back at this
    // one, with audio of another stretch, and one to a block before a guessed place may be
    // a block off: silence instead.
    const bool inStep = !olderRepliesSilent_ || static_cast<std::int32_t>(wanted - firstPlayableBlock_) >= 0;
    if (inStep) olderRepliesSilent_ = false;
    const bool playable = settings.audioEnabled && inStep;
    // The second channel follows the first in the slot.
    const float* samples = playable ? ring_.samplesOf(wanted, 0, parts.frames) : nullptr;
    const float* sources[2] = {samples, samples ? samples + parts.frames : nullptr};
    const bool whole = samples != nullptr;
    played = played && whole;
    for (int channel = 0; channel < 2; ++channel) {
      if (!target[channel]) continue;
      float* out = target[channel] + at;
      if (whole) {
        std::memcpy(out, sources[channel], bytes);
      } else {
        std::memset(out, 0, bytes);
      }
    }
  }
  return played;
}

QUORVIN_AUDIO_PATH void Quorvin::sendEventParts(const VstEvents& events, std::uint32_t unit,
                                                QuorvinClient::UnitBlocks parts, std::uint32_t first) {
  VstEvent* const* list = events.events;
  for (int part = 0; part < parts.span; ++part) {
    const VstInt32 at = part * parts.frames;
    const VstTimeInfo partTime = TimeInfoAt(savedTimeInfo_, at);
    const std::uint32_t sequence = first + static_cast<std::uint32_t>(part);
    forwardList_.clear();
    for (VstInt32 i = 0; i < events.numEvents; ++i) {
      const VstEvent* event = list[i];
      if (!event || event->type != kVstMidiType) continue;
      const int eventPart = std::min(std::max(event->deltaFrames, 0) / parts.frames, parts.span - 1);
      if (eventPart != part) continue;
      forwardList_.append(*reinterpret_cast<const VstMidiEvent*>(event)).deltaFrames -= at;
      if (forwardList_.full()) {
        QuorvinClient::SendMidiAt(sequence, unit, &partTime, forwardList_.events());
        forwardList_.clear();
      }
    }
    if (forwardList_.size() > 0) QuorvinClient::SendMidiAt(sequence, unit, &partTime, forwardList_.events());
  }
  forwardList_.clear();
}
