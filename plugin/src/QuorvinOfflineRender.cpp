// Offline renders: a host's export runs faster than real time, faster than any unit
// answers, so there a block waits for the unit's reply to what it plays (RenderPace
// tells when). The wait is the one place the audio thread blocks: bounded, only for
// blocks this instance asked for and whose request went out, and without the processing
// lock, so that the other instances' blocks go on meanwhile.
#include <algorithm>
#include <cmath>

#include "ProcessLockGuard.h"
#include "Quorvin.h"
#include "QuorvinClient.h"
#include "StreamLockGuard.h"

namespace {

constexpr double kShortestReplyWaitMs = 1000.0;
constexpr double kLongestReplyWaitMs = 10000.0;
constexpr double kLatenciesToWait = 4.0;

}  // namespace

QUORVIN_AUDIO_PATH void Quorvin::noteAsked(QuorvinClient::UnitBlocks parts, std::uint32_t last) {
  for (int part = 0; part < parts.span; ++part) {
    const std::uint32_t block = last - static_cast<std::uint32_t>(part);
    askedBlocks_[block % ReceiveRing::kSlots] = block;
  }
}

QUORVIN_AUDIO_PATH void Quorvin::awaitReplies(const StreamSettingsValue& settings, QuorvinClient::UnitBlocks parts,
                                              std::uint32_t first, ProcessLockGuard& lock) {
  if (!settings.audioEnabled || parts.span <= 0) return;
  {
    const StreamLockGuard filing;
    // A unit that let a wait run out (gone, or stalled) costs one time-out, not one a
    // block: the waits resume once it answers a later block.
    if (waitsGivenUp_ && !ring_.holdsAfter(givenUpAt_)) return;
    waitsGivenUp_ = false;
  }
  const std::uint32_t back = replyBack(parts);
  bool released = false;
  for (int part = 0; part < parts.span; ++part) {
    const std::uint32_t wanted = first + static_cast<std::uint32_t>(part) - back;
    // Not a block of this instance's (the first ones after a start): nothing comes.
    if (askedBlocks_[wanted % ReceiveRing::kSlots] != wanted) continue;
    {
      const StreamLockGuard filing;
      if (ring_.samplesOf(wanted, 0, parts.frames)) continue;
    }
    if (!released) {
      lock.release();
      released = true;
    }
    if (QuorvinClient::AwaitReply(this, wanted, replyTimeoutMilliseconds()) == QuorvinClient::ReplyWait::TimedOut) {
      waitsGivenUp_ = true;
      givenUpAt_ = wanted;
      break;
    }
  }
  if (released) lock.retake();
}

QUORVIN_AUDIO_PATH std::uint32_t Quorvin::replyTimeoutMilliseconds() const {
  const double frames = unitFrames_.load(std::memory_order_relaxed);
  const double latency = latency_.load(std::memory_order_relaxed);
  const double latencyMs = sampleRate > 0.0f ? latency * frames * 1000.0 / sampleRate : 0.0;
  const double wait = std::clamp(kLatenciesToWait * latencyMs, kShortestReplyWaitMs, kLongestReplyWaitMs);
  return static_cast<std::uint32_t>(std::lround(wait));
}
