// An offline render's wait for a reply: the one place the audio thread blocks. A host's
// export runs faster than any unit answers, so a block played without its reply would be
// silence; there, and only there, the plug-in waits for the reply to each block it plays.
// The wait is bounded, holds no lock while it sleeps (poll on the unit sockets, sliced so
// that a roster being replaced is never held up for long), and files what arrives as
// ReceiveAudio does.
#include <algorithm>
#include <poll.h>
#include <time.h>

#include "QuorvinClientObject.h"
#include "QuorvinInstance.h"
#include "testing/ReplyWaits.h"

namespace QuorvinClient {

namespace {

// The longest a wait sleeps before it looks again at which roster is current: the GUI
// side, replacing it, waits at most this long for the sockets to be let go.
constexpr std::chrono::milliseconds kWaitSlice{10};
// The longest a unit may take before it counts as gone.
constexpr std::chrono::microseconds kLongestReplyWait{1000000};
// With more sockets than one poll watches, a nap before the drain reads them all.
constexpr std::chrono::microseconds kDrainNap{200};
// Sockets one poll watches; with more, the slice shrinks to a nap and the drain reads
// them all.
constexpr std::size_t kSocketsWatched = 64;

timespec PollTime(std::chrono::nanoseconds wait) {
  const auto nanos = std::clamp<std::int64_t>(wait.count(), 0, std::chrono::nanoseconds(kWaitSlice).count());
  return timespec{static_cast<time_t>(nanos / 1000000000), static_cast<long>(nanos % 1000000000)};
}

}  // namespace

QUORVIN_AUDIO_PATH ReplyWait QuorvinClient::AwaitReply(QuorvinInstance* instance, std::uint32_t block,
                                                       std::chrono::microseconds dueAfter,
                                                       std::chrono::steady_clock::time_point notAfter) {
  std::unique_lock stream(streamMutex_);
  if (Destroyed() || !packetBuffer_ || !instance) return ReplyWait::NotAsked;
  if (HoldsReply(instance, block)) return ReplyWait::Held;
  // Nothing comes for a block nobody asked for.
  const auto slot = static_cast<std::size_t>(ReceiveSlotOf(block));
  if (requestedBlocks_[slot] != block) return ReplyWait::NotAsked;
  // A unit answering within the latency has answered by then, counted from the request.
  // Past it, a reply to a later block says this one was lost; until one comes, the unit
  // is only late (a busy machine), and the wait goes on to the longest a unit may take.
  // A render paced by its waits: no unit's blocks are shed meanwhile.
  lastReplyWait_ = std::chrono::steady_clock::now();
  const auto due = requestedAt_[slot] + dueAfter;
  const auto longest = requestedAt_[slot] + std::max<std::chrono::microseconds>(dueAfter * 4, kLongestReplyWait);
  const bool dueFirst = due <= notAfter;
  const auto deadline = dueFirst ? std::min(longest, notAfter) : notAfter;
  QuorvinClientTesting::NoteReplyWait(static_cast<std::uint64_t>(std::max<std::int64_t>(dueAfter.count(), 0)));
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    const auto left = deadline - now;
    if (left <= std::chrono::nanoseconds::zero() && !dueFirst) return ReplyWait::OutOfTime;
    if (left <= std::chrono::nanoseconds::zero() || (now >= due && AnsweredAfter(instance, block))) {
      QuorvinClientTesting::NoteReplyWaitTimedOut();
      return ReplyWait::TimedOut;
    }
    const Roster& roster = CurrentRoster();
    if (draining_) {
      // Another thread's drain is under way and files what it receives: until it ends.
      const std::uint32_t under = drainsEnded_.Count();
      stream.unlock();
      drainsEnded_.AwaitPast(under, std::min<std::chrono::nanoseconds>(left, kWaitSlice));
      stream.lock();
    } else {
      AwaitDatagram(roster, std::min<std::chrono::nanoseconds>(left, kWaitSlice), stream);
      if (!draining_) {
        Drainer drainer{*this, CurrentRoster(), stream};
        drainer.Run();
      }
    }
    if (Destroyed()) return ReplyWait::NotAsked;
    if (HoldsReply(instance, block)) return ReplyWait::Held;
  }
}

QUORVIN_AUDIO_PATH bool QuorvinClient::AnsweredAfter(QuorvinInstance* instance, std::uint32_t block) {
  constexpr auto kSlots = static_cast<std::int32_t>(kReceiveSlots);
  for (std::int32_t slot = 0; slot < kSlots; ++slot) {
    const AudioPacket* reply = instance->getReceiveSlot(slot);
    if (!reply) continue;
    const auto ahead = static_cast<std::int32_t>(reply->header.sequence - block);
    if (ahead > 0 && ahead < kSlots) return true;
  }
  return false;
}

QUORVIN_AUDIO_PATH bool QuorvinClient::HoldsReply(QuorvinInstance* instance, std::uint32_t block) {
  const AudioPacket* slot = instance->getReceiveSlot(ReceiveSlotOf(block));
  return slot && slot->header.sequence == block && slot->frames == BlocksOf(instance).frames;
}

QUORVIN_AUDIO_PATH void QuorvinClient::AwaitDatagram(const Roster& roster, std::chrono::nanoseconds slice,
                                                     std::unique_lock<StreamMutex>& stream) {
  pollfd looks[kSocketsWatched + 1];
  std::size_t count = 0;
  for (const auto& entry : roster.sockets) {
    if (count == kSocketsWatched) break;
    looks[count++] = pollfd{entry.second->Handle(), POLLIN, 0};
  }
  // Until the first socket sent, it has no port and nothing can come to it.
  if (firstSocketSent_ && socket_) looks[count++] = pollfd{socket_->Handle(), POLLIN, 0};
  const bool allWatched = roster.sockets.size() <= kSocketsWatched;
  const timespec wait = PollTime(allWatched ? slice : std::min<std::chrono::nanoseconds>(slice, kDrainNap));
  // The sockets stay open while the mutex is let go: the roster counts this wait as a user.
  roster.socketUsers.fetch_add(1, std::memory_order_relaxed);
  stream.unlock();
  ::ppoll(looks, count, &wait, nullptr);
  stream.lock();
  roster.socketUsers.fetch_sub(1, std::memory_order_release);
}

}  // namespace QuorvinClient
