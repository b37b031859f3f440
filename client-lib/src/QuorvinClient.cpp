// The exports and the one process-wide client behind them.
#include "QuorvinClient.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "QuorvinClientObject.h"
#include "ReplyWaitTime.h"
#include "testing/DroppedSends.h"
#include "testing/ShedBlocks.h"

namespace QuorvinClient {

namespace {

// Never deleted: Shutdown frees what it holds at exit, and a host thread that calls
// in later still finds the object and its locks.
QuorvinClient* processClient = nullptr;
// Set once the client is made (or could not be): from then on an export costs one
// acquiring load. std::call_once would cost every export of a block thread-local
// look-ups, which on a thread new to a dynamically loaded library make glibc
// allocate, and a pthread_once.
std::atomic<bool> processClientSettled{false};
// Held through the whole creation, so two threads that arrive together cannot make two clients.
std::mutex processClientMaking;

// std::atexit takes a function without arguments, so the client is reached through the global. The
// pointer is not checked: registration follows a successful creation.
void ShutdownAtExit() { processClient->Shutdown(); }

// Runs with processClientMaking held. An exception from the constructor ends here, so the caller
// still sets the flag and a failed creation is not tried again.
void CreateProcessClient() {
  try {
    processClient = new QuorvinClient();
  } catch (...) {
    // No client: every export behaves as for a missing one.
    processClient = nullptr;
    // Leaves before the exit handler is registered, which would dereference the null pointer.
    return;
  }
  // Exit handlers run in reverse order of registration, so registering after the constructor puts
  // Shutdown ahead of the destruction of statics completed during it.
  std::atexit(ShutdownAtExit);
}

// Only the first calls of a process come here, on the thread that makes the first
// instance, and whoever meets them there waits for the client to be made.
QuorvinClient* SettleProcessClient() {
  // A thread that waited here finds the flag set and skips the creation. The mutex already orders
  // its look at the flag, so a relaxed load is enough.
  std::lock_guard making(processClientMaking);
  if (!processClientSettled.load(std::memory_order_relaxed)) {
    CreateProcessClient();
    // Pairs with the acquiring load in ProcessClient: a thread that sees true without the mutex
    // also sees the pointer and the finished object behind it. Storing the flag before the pointer
    // would let an export take a null client for a settled one.
    processClientSettled.store(true, std::memory_order_release);
  }
  return processClient;
}

// May return null, for good once creation has failed, so callers test the result.
QuorvinClient* ProcessClient() {
  if (processClientSettled.load(std::memory_order_acquire)) return processClient;
  return SettleProcessClient();
}

// The waits of every instance of the process, of either plug-in: one host's.
ReplyWaitTime replyWaitTime;

QUORVIN_AUDIO_PATH double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void AddInstance(QuorvinInstance* instance) {
  if (QuorvinClient* client = ProcessClient()) client->AddInstance(instance);
}

// Waits until no other thread is inside a call-out to this instance, which lets the owner free it
// afterwards. A call-out on the calling thread is not waited for.
void RemoveInstance(QuorvinInstance* instance) {
  if (QuorvinClient* client = ProcessClient()) client->RemoveInstance(instance);
}

void InstanceChanged(QuorvinInstance* instance) {
  if (QuorvinClient* client = ProcessClient()) client->InstanceChanged(instance);
}

unsigned NumInstances() {
  QuorvinClient* client = ProcessClient();
  return client ? client->NumInstances() : 0;
}

// A time later than the last one seen moves the counter on by one; the same or an earlier time
// just reads it. With the counter at 41 and the last time 2.0, a call with 3.0 gives 42, and so
// does a second call with 3.0.
std::uint32_t BufferCount(double timeValue) {
  QuorvinClient* client = ProcessClient();
  return client ? client->BufferCount(timeValue) : 0;
}

void SetBufferCount(std::uint32_t count) {
  if (QuorvinClient* client = ProcessClient()) client->SetBufferCount(count);
}

// A live client counts the call as an open part of the block it returns, so it needs a matching
// FinishBlock. Zero comes back without a client, after shutdown or for a null instance.
QUORVIN_AUDIO_PATH std::uint32_t NextBlock(QuorvinInstance* instance, double timeValue) {
  QuorvinClient* client = ProcessClient();
  return client ? client->NextBlock(instance, timeValue) : 0;
}

// The counter moves by the span when the call starts a block: from 40, a span of 4 gives 44. A
// span of 0 counts as 1.
QUORVIN_AUDIO_PATH std::uint32_t NextBlocks(QuorvinInstance* instance, double timeValue, std::uint32_t span) {
  QuorvinClient* client = ProcessClient();
  return client ? client->NextBlock(instance, timeValue, span) : 0;
}

QUORVIN_AUDIO_PATH std::uint32_t JoinBlock(QuorvinInstance* instance, const BlockStart& start, bool* guessedPast) {
  QuorvinClient* client = ProcessClient();
  // Cleared here because without a client nothing else would write it. The client sets it when a
  // guess places the instance elsewhere than one step past its own count: own count 10, step 1,
  // joined at 12 gives true, since 11 was next.
  if (guessedPast) *guessedPast = false;
  return client ? client->NextBlock(instance, start, guessedPast) : 0;
}

// The client widens the number to its 64-bit count, so slots run on when 32 bits wrap: at count
// 2^32 + 2, block 3 is taken as 2^32 + 3. Without a client the plain remainder still gives an
// index in range.
QUORVIN_AUDIO_PATH int ReceiveSlotOf(std::uint32_t block) {
  QuorvinClient* client = ProcessClient();
  return client ? client->ReceiveSlotOf(block) : static_cast<int>(block % QuorvinClient::kReceiveSlots);
}

unsigned BufferLatency() {
  QuorvinClient* client = ProcessClient();
  return client ? client->BufferLatency() : 0;
}

// Half the number goes to the settings, so 6 is stored as 3 and a later process reads 6 again. The
// registered instances are then told, outside the client's mutex.
void SetBufferLatency(unsigned blocks) {
  if (QuorvinClient* client = ProcessClient()) client->SetBufferLatency(blocks);
}

// The asker is skipped, so a channel it holds itself does not count as taken. Without a client no
// other instance is known, hence true.
bool ChannelAvailable(std::uint32_t unitAddress, int channel, QuorvinInstance* asker) {
  QuorvinClient* client = ProcessClient();
  return client ? client->ChannelAvailable(unitAddress, channel, asker) : true;
}

// Calls the other registered instances, not the one given, and releases the client's mutex around
// each call so that they can call back in.
void UpdateChannelBusy(QuorvinInstance* instance) {
  if (QuorvinClient* client = ProcessClient()) client->UpdateChannelBusy(instance);
}

QUORVIN_AUDIO_PATH void ProcessLock() {
  if (QuorvinClient* client = ProcessClient()) client->ProcessLock();
}

// The owner mark is cleared at the outermost unlock and before the lock is left; clearing it
// afterwards could wipe the mark of the next holder.
QUORVIN_AUDIO_PATH void ProcessUnlock() {
  if (QuorvinClient* client = ProcessClient()) client->ProcessUnlock();
}

QUORVIN_AUDIO_PATH void StreamLock() {
  if (QuorvinClient* client = ProcessClient()) client->StreamLock();
}

QUORVIN_AUDIO_PATH void StreamUnlock() {
  if (QuorvinClient* client = ProcessClient()) client->StreamUnlock();
}

// The change runs on the calling thread and ends before this returns, so it may refer to the
// caller's locals. Streaming calls wait meanwhile, so it should be short.
void RunBetweenStreamingOperations(const std::function<void()>& change) {
  if (QuorvinClient* client = ProcessClient()) {
    client->RunBetweenStreamingOperations(change);
  } else {
    // Without a client nothing streams.
    change();
  }
}

int UnitPathMtu(std::uint32_t unitAddress) {
  QuorvinClient* client = ProcessClient();
  return client ? client->UnitPathMtu(unitAddress) : 0;
}

// Reading does not clear the flag. It stays set after a shed block until SetAudioDropouts(false)
// or the registration of another instance.
bool AudioDropouts() {
  QuorvinClient* client = ProcessClient();
  return client ? client->AudioDropouts() : false;
}

QUORVIN_AUDIO_PATH void SetAudioDropouts(bool dropouts) {
  if (QuorvinClient* client = ProcessClient()) client->SetAudioDropouts(dropouts);
}

QUORVIN_AUDIO_PATH void SendMidi(std::uint32_t unitAddress, const VstTimeInfo* timeInfo, const VstEvents* events) {
  if (QuorvinClient* client = ProcessClient()) client->SendMidi(unitAddress, timeInfo, events);
}

QUORVIN_AUDIO_PATH void SendAudio(std::uint32_t unitAddress, std::uint32_t channel, const VstTimeInfo* timeInfo,
                                  const float* first, const float* second, std::int32_t frames) {
  if (QuorvinClient* client = ProcessClient()) client->SendAudio(unitAddress, channel, timeInfo, first, second, frames);
}

QUORVIN_AUDIO_PATH void SendMidiAt(std::uint32_t sequence, std::uint32_t unitAddress, const VstTimeInfo* timeInfo,
                                   const VstEvents* events) {
  if (QuorvinClient* client = ProcessClient()) client->SendMidiAt(sequence, unitAddress, timeInfo, events);
}

QUORVIN_AUDIO_PATH void SendAudioAt(std::uint32_t sequence, std::uint32_t unitAddress, std::uint32_t channel,
                                    const VstTimeInfo* timeInfo, const float* first, const float* second,
                                    std::int32_t frames) {
  if (QuorvinClient* client = ProcessClient())
    client->SendAudioAt(sequence, unitAddress, channel, timeInfo, first, second, frames);
}

QUORVIN_AUDIO_PATH void ReceiveAudio() {
  if (QuorvinClient* client = ProcessClient()) client->ReceiveAudio();
}

QUORVIN_AUDIO_PATH void ReceiveAudioHoldingStream() {
  if (QuorvinClient* client = ProcessClient()) client->ReceiveAudioHoldingStream();
}

QUORVIN_AUDIO_PATH void AwaitDrainUnderWay() {
  if (QuorvinClient* client = ProcessClient()) client->AwaitDrainUnderWay();
}

QUORVIN_AUDIO_PATH void RequestAudio(const VstTimeInfo* timeInfo) {
  if (QuorvinClient* client = ProcessClient()) client->RequestAudio(timeInfo);
}

QUORVIN_AUDIO_PATH void FinishBlock(QuorvinInstance* instance, const VstTimeInfo* timeInfo) {
  if (QuorvinClient* client = ProcessClient()) client->FinishBlock(instance, timeInfo);
}

QUORVIN_AUDIO_PATH void FinishBlockThenReceive(QuorvinInstance* instance, const VstTimeInfo* timeInfo) {
  if (QuorvinClient* client = ProcessClient()) client->FinishBlockThenReceive(instance, timeInfo);
}

QUORVIN_AUDIO_PATH void SendAudioFinishThenReceive(QuorvinInstance* instance, std::uint32_t sequence,
                                                   std::uint32_t unitAddress, std::uint32_t channel,
                                                   const VstTimeInfo* timeInfo, const float* first, const float* second,
                                                   std::int32_t frames) {
  if (QuorvinClient* client = ProcessClient()) {
    client->SendAudioFinishThenReceive(instance, sequence, unitAddress, channel, timeInfo, first, second, frames);
  }
}

QUORVIN_AUDIO_PATH ReplyWait AwaitReply(QuorvinInstance* instance, std::uint32_t block,
                                        std::uint32_t dueAfterMicroseconds, double notAfterSeconds) {
  QuorvinClient* client = ProcessClient();
  if (!client) return ReplyWait::NotAsked;
  using Clock = std::chrono::steady_clock;
  // A limit beyond what the clock holds is no limit.
  const double latest = std::chrono::duration<double>(Clock::time_point::max().time_since_epoch()).count() / 2.0;
  // Compared before the cast, because converting a double beyond the clock's integer range is
  // undefined. Half the maximum leaves room for rounding. With nanosecond ticks, 12.5 becomes
  // 12,500,000,000; infinity or NaN fails the comparison and means no limit.
  const Clock::time_point notAfter = notAfterSeconds < latest
                                         ? Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(notAfterSeconds)))
                                         : Clock::time_point::max();
  // Begin and End stand right around the client's call and read the same clock, so a wait's start
  // and end can be compared.
  replyWaitTime.Begin(SteadySeconds());
  const ReplyWait outcome =
      client->AwaitReply(instance, block, std::chrono::microseconds(dueAfterMicroseconds), notAfter);
  replyWaitTime.End(SteadySeconds());
  return outcome;
}

// Needs no client and makes none. The time passed in has to be on the scale of SteadySeconds, in
// which the waits are recorded.
QUORVIN_AUDIO_PATH double WaitedSeconds(double now) { return replyWaitTime.Total(now); }

QUORVIN_AUDIO_PATH bool UnitAnsweredAfterHoldingStream(std::uint32_t unitAddress, std::uint32_t block) {
  QuorvinClient* client = ProcessClient();
  return client && client->UnitAnsweredAfter(unitAddress, block);
}

}  // namespace QuorvinClient

namespace QuorvinClientTesting {

std::uint64_t ShedBlocks() {
  // ProcessClient has internal linkage, so this reader must stay in the same source file. Asking
  // before a client exists makes one.
  const QuorvinClient::QuorvinClient* client = QuorvinClient::ProcessClient();
  return client ? client->ShedBlocks() : 0;
}

std::uint64_t DroppedSends() {
  const QuorvinClient::QuorvinClient* client = QuorvinClient::ProcessClient();
  return client ? client->DroppedSends() : 0;
}

}  // namespace QuorvinClientTesting
