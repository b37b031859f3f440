/*
 * Lets tests steer the client and watch it through process-wide atomics, without a lock. Setters
 * store a hook, buffer caps and a send error for the matching getters to hand out, while the note
 * functions record what happened for tests to read. The values belong to the process and not to a
 * client, so a setting lasts until it is replaced.
 */
#include "testing/QuorvinClientHooks.h"

#include <atomic>

#include "QuorvinExport.h"
#include "testing/ReplyWaits.h"

namespace QuorvinClientTesting {

namespace {
std::atomic<CalloutWaitHook> calloutWaitHook{nullptr};
std::atomic<int> receiveBufferCap{0};
std::atomic<int> sendBufferCap{0};
std::atomic<int> sendRefusal{0};
std::atomic<std::uint32_t> lastAskedBlock{0};
std::atomic<std::uint64_t> replyWaits{0};
std::atomic<std::uint64_t> replyWaitsTimedOut{0};
std::atomic<std::uint64_t> longestReplyWaitBound{0};
}  // namespace

void SetCalloutWaitHook(CalloutWaitHook hook) { calloutWaitHook.store(hook); }

void SetReceiveBufferCap(int bytes) { receiveBufferCap.store(bytes); }

// A cap of zero or less means none, and a cap does not raise a size: with 4096, 65536 becomes 4096
// and 1024 stays.
int CappedReceiveBuffer(int bytes) {
  const int cap = receiveBufferCap.load();
  return cap > 0 && bytes > cap ? cap : bytes;
}

void SetSendBufferCap(int bytes) { sendBufferCap.store(bytes); }

int CappedSendBuffer(int bytes) {
  const int cap = sendBufferCap.load();
  return cap > 0 && bytes > cap ? cap : bytes;
}

void SetSendRefusal(int error) { sendRefusal.store(error); }

QUORVIN_AUDIO_PATH int SendRefusal() { return sendRefusal.load(std::memory_order_relaxed); }

std::uint32_t LastAskedBlock() { return lastAskedBlock.load(); }

QUORVIN_AUDIO_PATH void NoteAskedBlock(std::uint32_t block) { lastAskedBlock.store(block, std::memory_order_relaxed); }
std::uint64_t ReplyWaits() { return replyWaits.load(); }

std::uint64_t ReplyWaitsTimedOut() { return replyWaitsTimedOut.load(); }

std::uint64_t LongestReplyWaitBoundMicroseconds() { return longestReplyWaitBound.load(); }

// Leaves the two wait counts running, so tests compare those before and after.
void ResetReplyWaitRecord() { longestReplyWaitBound.store(0); }

QUORVIN_AUDIO_PATH void NoteReplyWait(std::uint64_t boundMicroseconds) {
  replyWaits.fetch_add(1, std::memory_order_relaxed);
  std::uint64_t longest = longestReplyWaitBound.load(std::memory_order_relaxed);
  // A failed exchange reloads longest, so the loop ends once another thread has stored a bound at
  // least as long.
  while (boundMicroseconds > longest &&
         !longestReplyWaitBound.compare_exchange_weak(longest, boundMicroseconds, std::memory_order_relaxed)) {
  }
}

QUORVIN_AUDIO_PATH void NoteReplyWaitTimedOut() { replyWaitsTimedOut.fetch_add(1, std::memory_order_relaxed); }

// Called with the client's mutex held, so a hook must not call an export that takes it. The single
// load keeps a hook reset meanwhile from being called as null.
void NoteCalloutWait(const QuorvinInstance* instance) {
  if (CalloutWaitHook hook = calloutWaitHook.load()) hook(instance);
}

}  // namespace QuorvinClientTesting
