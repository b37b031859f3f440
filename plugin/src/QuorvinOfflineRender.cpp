// Renders ahead of real time: a host's export runs faster than real time, faster than any
// unit answers, so there a block waits for the unit's reply to what it plays (RenderPace
// tells when, and for how long the host's lead allows: HostPace). The wait is the one place the
// audio thread blocks: only for blocks this instance asked for, only while a unit
// answering within the latency may still answer, and without the processing lock, so that
// the other instances' blocks go on meanwhile.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

#include "ProcessLockGuard.h"
#include "Quorvin.h"
#include "QuorvinClient.h"
#include "StreamLockGuard.h"

namespace {

// Beyond the latency, a reply may come this much later (the unit's and the machine's
// scheduling) and still count as in time.
constexpr double kOfflineReplySlack = 0.002;

// Units that let a wait run out (gone, or stalled): no instance on one waits again until
// it has answered a later block, so that each costs one wait, not one an instance or one
// each time another unit's wait ran out. A reply too late to play counts: a render that
// goes on without waiting outruns every reply, and would never wait again. Shared by the
// module's instances, on any audio thread; a race at worst costs one wait more.
struct GivenUpUnit {
  std::atomic<std::uint32_t> unit{0};
  std::atomic<std::uint32_t> block{0};
};
constexpr std::size_t kGivenUpUnits = 16;
std::array<GivenUpUnit, kGivenUpUnits> offlineGivenUp;
std::atomic<std::size_t> nextGivenUp{0};

// Whether `unit` was given up and has answered nothing since. Inside StreamLock.
bool GivenUp(std::uint32_t unit) {
  for (GivenUpUnit& entry : offlineGivenUp) {
    if (entry.unit.load(std::memory_order_relaxed) != unit) continue;
    if (!QuorvinClient::UnitAnsweredAfterHoldingStream(unit, entry.block.load(std::memory_order_relaxed))) return true;
    entry.unit.store(0, std::memory_order_relaxed);
  }
  return false;
}

void GiveUp(std::uint32_t unit, std::uint32_t block) {
  GivenUpUnit* into = nullptr;
  for (GivenUpUnit& entry : offlineGivenUp) {
    const std::uint32_t held = entry.unit.load(std::memory_order_relaxed);
    if (held == unit) {
      into = &entry;
      break;
    }
    if (held == 0 && !into) into = &entry;
  }
  // Every entry another unit's: the oldest goes.
  if (!into) into = &offlineGivenUp[nextGivenUp.fetch_add(1, std::memory_order_relaxed) % kGivenUpUnits];
  into->block.store(block, std::memory_order_relaxed);
  into->unit.store(unit, std::memory_order_relaxed);
}

}  // namespace

QUORVIN_AUDIO_PATH void Quorvin::noteAsked(QuorvinClient::UnitBlocks parts, std::uint32_t last) {
  for (int part = 0; part < parts.span; ++part) {
    const std::uint32_t block = last - static_cast<std::uint32_t>(part);
    // The slot the client keeps the block's request and reply in, across the counter's wrap too.
    askedBlocks_[static_cast<std::size_t>(QuorvinClient::ReceiveSlotOf(block))] = block;
  }
}

QUORVIN_AUDIO_PATH void Quorvin::awaitReplies(const StreamSettingsValue& settings, QuorvinClient::UnitBlocks parts,
                                              std::uint32_t first, ProcessLockGuard& lock) {
  if (!settings.audioEnabled || parts.span <= 0) return;
  const std::uint32_t unit = settings.address();
  {
    const StreamLockGuard filing;
    if (GivenUp(unit)) return;
  }
  const std::uint32_t back = replyBack(parts);
  const auto dueAfter = static_cast<std::uint32_t>(std::lround(replyDueAfter(parts) * 1e6));
  bool released = false;
  for (int part = 0; part < parts.span; ++part) {
    const std::uint32_t wanted = first + static_cast<std::uint32_t>(part) - back;
    // Not a block of this instance's (the first ones after a start): nothing comes.
    if (askedBlocks_[static_cast<std::size_t>(QuorvinClient::ReceiveSlotOf(wanted))] != wanted) continue;
    {
      const StreamLockGuard filing;
      if (ring_.samplesOf(wanted, 0, parts.frames)) continue;
    }
    if (!released) {
      lock.release();
      released = true;
    }
    const QuorvinClient::ReplyWait outcome =
        QuorvinClient::AwaitReply(this, wanted, dueAfter, HostPace::Module().waitUntil(processLevel_));
    if (outcome == QuorvinClient::ReplyWait::TimedOut) {
      GiveUp(unit, wanted);
      break;
    }
    // The host's lead is spent: the other parts play what has come.
    if (outcome == QuorvinClient::ReplyWait::OutOfTime) break;
  }
  if (released) lock.retake();
}

QUORVIN_AUDIO_PATH double Quorvin::replyDueAfter(QuorvinClient::UnitBlocks parts) const {
  const double rate = sampleRate > 0.0f ? static_cast<double>(sampleRate) : 44100.0;
  const double unitBlock = parts.frames / rate;
  // The request leaves `back` unit blocks before the block that plays its reply; a host
  // block of slack besides.
  return (replyBack(parts) + std::max(parts.span, 1)) * unitBlock + kOfflineReplySlack;
}
