#include "QuorvinClientObject.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

#include "BlockMembership.h"
#include "DebugLogPrepare.h"
#include "DebugMessage.h"
#include "QuorvinInstance.h"
#include "DiscoveryResume.h"
#include "DiscoveryShutdown.h"
#include "testing/QuorvinClientHooks.h"
#include "win/registry.h"

namespace QuorvinClient {

namespace {

constexpr const char* kSettingsKey = "Software\\Oramel Research\\Quorvin";
constexpr const char* kLatencyValue = "Latency";
// The stored value is half the latency in blocks.
constexpr win::DWORD kLowestStoredLatency = 1;
constexpr win::DWORD kHighestStoredLatency = 8;

// Opens the settings key, creating it when missing; null when that fails.
win::HKEY OpenSettingsKey(win::DWORD* disposition) {
  win::HKEY key = nullptr;
  if (win::RegCreateKeyEx(win::HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                          win::KEY_ALL_ACCESS, nullptr, &key, disposition) != 0) {
    return nullptr;
  }
  return key;
}

void StoreHalfLatency(win::HKEY key, win::DWORD half) {
  win::RegSetValueEx(key, kLatencyValue, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&half), sizeof half);
}

}  // namespace

QuorvinClient::QuorvinClient() {
  PrepareDebugLog();
  ReadStoredLatency();

  socket_ = std::make_unique<Client>(kStreamingPort, SOCK_DGRAM);
  socket_->SetReceiveBufferSize(kSocketBufferBytes);
  socket_->SetSendBufferSize(kSocketBufferBytes);

  RegisterUnitListHandler();

  packetBuffer_.reset(new (std::nothrow) unsigned char[kPacketBufferBytes]);
  if (packetBuffer_ && receiveBuffers_.Valid()) {
    packetBufferSize_ = kPacketBufferBytes;
    for (int i = 0; i < kReceiveBatch; ++i) {
      receiveVectors_[i].iov_base = receiveBuffers_.Buffer(static_cast<std::size_t>(i));
      receiveVectors_[i].iov_len = kPacketBufferBytes;
      msghdr& header = receiveMessages_[i].msg_hdr;
      header.msg_iov = &receiveVectors_[i];
      header.msg_iovlen = 1;
      header.msg_name = &receiveSenders_[i];
      header.msg_control = receiveControls_[i];
    }
  } else {
    packetBuffer_.reset();
    receiveBuffers_.Release();
    PrettyDebugMessage("QuorvinClient", "QuorvinClient::QuorvinClient::QuorvinClient", __LINE__,
                       "cannot allocate data buffer\n");
  }
}

QuorvinClient::~QuorvinClient() { ForgetUnitListHandler(); }

void QuorvinClient::ReadStoredLatency() {
  win::DWORD disposition = 0;
  win::HKEY key = OpenSettingsKey(&disposition);
  if (!key) return;
  if (disposition == win::REG_CREATED_NEW_KEY) {
    StoreHalfLatency(key, kDefaultLatency / 2);
  } else {
    win::DWORD type = win::REG_NONE;
    win::DWORD stored = 0;
    win::DWORD size = sizeof stored;
    if (win::RegQueryValueEx(key, kLatencyValue, nullptr, &type, reinterpret_cast<win::BYTE*>(&stored), &size) == 0 &&
        type == win::REG_DWORD && size == sizeof stored && stored >= kLowestStoredLatency &&
        stored <= kHighestStoredLatency) {
      latency_.store(stored * 2, std::memory_order_relaxed);
    }
  }
  win::RegCloseKey(key);
}

void QuorvinClient::Shutdown() {
  // Discovery first: its worker may be inside the unit-list handler, which walks the
  // registry freed below. At exit the worker has to end before the process comes apart.
  StopDiscoveryAndWait();
  std::lock_guard guard(mutex_);
  destroyed_.store(true, std::memory_order_release);
  instances_.clear();
  instances_.shrink_to_fit();
  for (auto& registration : uncounted_) retiredRegistrations_.push_back(std::move(registration));
  uncounted_.clear();
  for (UnitSockets& unit : unitSockets_) {
    for (auto& socket : unit.sockets) retiredSockets_.push_back(std::move(socket));
    retiredPaces_.push_back(std::move(unit.pace));
  }
  unitSockets_.clear();
  PublishRoster();
  // A block already inside a streaming operation finishes before the buffers go.
  std::lock_guard stream(streamMutex_);
  socket_.reset();
  packetBuffer_.reset();
  receiveBuffers_.Release();
  packetBufferSize_ = 0;
}

void QuorvinClient::PublishRoster() {
  // No streaming operation reads the roster that is not current: it is free to fill.
  const int next = 1 - activeRoster_;
  for (auto& registration : uncounted_) {
    if (registration->counted.load(std::memory_order_relaxed)) retiredRegistrations_.push_back(std::move(registration));
  }
  std::erase(uncounted_, nullptr);
  Roster& roster = rosters_[next];
  roster.generation = ++rosterGeneration_;
  roster.instances = instances_;
  roster.uncounted.clear();
  for (const auto& registration : uncounted_) roster.uncounted.push_back(registration.get());
  roster.sockets.clear();
  roster.rooms.clear();
  roster.units.clear();
  for (const UnitSockets& unit : unitSockets_) {
    roster.units.push_back({unit.unit, roster.sockets.size(), unit.sockets.size(),
                            static_cast<std::uint32_t>(unit.repliesPerSocket), unit.shareOfChannel, unit.pace.get()});
    for (const auto& socket : unit.sockets) {
      roster.sockets.emplace_back(unit.unit, socket.get());
      roster.rooms.push_back(std::make_unique<SendRoom>(socket->Handle(), socket->SendBufferSize(),
                                                        latency_.load(std::memory_order_relaxed), unit.span));
    }
  }
  roster.routes.clear();
  roster.routes.reserve(instances_.size());
  roster.routeOf.assign(instances_.size(), Route{});
  roster.requests.clear();
  // A unit's first share for each instance at most, and one more for each further
  // socket.
  roster.requests.reserve(instances_.size() + roster.sockets.size());
  roster.asked.assign(instances_.size(), AskedRoutes{});
  {
    // A streaming operation under way ends with the roster it began with.
    std::lock_guard stream(streamMutex_);
    // Where the instances that stay asked their blocks under way goes with them.
    const Roster& current = rosters_[activeRoster_];
    for (std::size_t from = 0; from < current.instances.size() && from < current.asked.size(); ++from) {
      const auto to = std::find(roster.instances.begin(), roster.instances.end(), current.instances[from]);
      if (to != roster.instances.end())
        roster.asked[static_cast<std::size_t>(to - roster.instances.begin())] = current.asked[from];
    }
    activeRoster_ = next;
  }
  // So do its sends and drains that went on without the stream mutex: none of them
  // waits for anything, so this is a matter of microseconds.
  const Roster& previous = rosters_[1 - next];
  while (previous.socketUsers.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  retiredRegistrations_.clear();
  retiredSockets_.clear();
  retiredPaces_.clear();
}

void QuorvinClient::AddInstance(QuorvinInstance* instance) {
  {
    std::lock_guard guard(mutex_);
    // Every walk calls into each entry, so a null one would crash the audio thread.
    if (Destroyed() || !instance) return;
    Register(instance);
  }
  // The last instance to leave may have stopped browsing; this one needs it. Without
  // the mutex: the discovery worker's handler takes it.
  ResumeDiscovery();
}

void QuorvinClient::Register(QuorvinInstance* instance) {
  instances_.push_back(instance);
  auto registration = std::make_unique<Registration>();
  registration->instance = instance;
  registration->registeredAt = Counter();
  registration->ownCount = instance->getBufferCount();
  uncounted_.push_back(std::move(registration));
  dropouts_.store(false, std::memory_order_relaxed);
  PrepareUnitSockets();
}

void QuorvinClient::RemoveInstance(QuorvinInstance* instance) {
  {
    std::unique_lock lock(mutex_);
    if (Destroyed()) return;
    const auto found = std::find(instances_.begin(), instances_.end(), instance);
    if (found != instances_.end()) instances_.erase(found);
    if (std::find(instances_.begin(), instances_.end(), instance) == instances_.end()) {
      for (auto& registration : uncounted_) {
        if (registration->instance == instance) retiredRegistrations_.push_back(std::move(registration));
      }
      std::erase(uncounted_, nullptr);
    }
    PrepareUnitSockets();
    // Its owner frees it once this returns.
    WaitForCallouts(lock, instance);
    if (instances_.empty()) ForgetBlocksUnderWay();
  }
  CallEach(nullptr, [](QuorvinInstance* remaining) { remaining->updateChannelBusy(); });
}

void QuorvinClient::ForgetBlocksUnderWay() {
  std::lock_guard stream(streamMutex_);
  leaving_ = BlockAsk{};
  AskAtCounter();
}

QUORVIN_AUDIO_PATH void QuorvinClient::AskAtCounter() {
  current_ = BlockAsk{};
  current_.block = Counter();
  current_.time = lastAskTime_;
}

unsigned QuorvinClient::NumInstances() const {
  std::lock_guard guard(mutex_);
  return static_cast<unsigned>(instances_.size());
}

QUORVIN_AUDIO_PATH std::uint32_t QuorvinClient::BufferCount(double timeValue) {
  std::lock_guard stream(streamMutex_);
  if (Destroyed()) return 0;
  if (timeValue > lastTime_) {
    lastTime_ = timeValue;
    MoveCounter(CurrentRoster(), blocks_.load(std::memory_order_relaxed) + 1);
  }
  return Counter();
}

void QuorvinClient::SetBufferCount(std::uint32_t count) {
  std::lock_guard stream(streamMutex_);
  if (Destroyed() || count == Counter()) return;
  // A counter set by hand starts a numbering of its own.
  MoveCounter(CurrentRoster(), count);
}

QUORVIN_AUDIO_PATH void QuorvinClient::MoveCounter(const Roster& roster, std::uint64_t blocks, bool keepAsked) {
  if (leaving_.owed()) SendRequests(roster, leaving_);
  leaving_ = BlockAsk{};
  if (current_.openParts > 0 && !current_.sent) {
    leaving_ = current_;
  } else if (current_.owed()) {
    if (keepAsked) {
      leaving_ = current_;
    } else {
      SendRequests(roster, current_);
    }
  }
  blocks_.store(blocks, std::memory_order_relaxed);
  AskAtCounter();
}

QUORVIN_AUDIO_PATH bool QuorvinClient::LeavingHeldBack(const Roster& roster) const {
  for (const QuorvinInstance* instance : roster.instances) {
    if (instance->isSuspended() || instance->getUnitAddress() == 0) continue;
    if (leaving_.block - CountOf(roster, instance) == leaving_.span) return true;
  }
  return false;
}

QUORVIN_AUDIO_PATH int QuorvinClient::ReceiveSlotOf(std::uint32_t sequence) const {
  // The block the sequence names is the one nearest the counter.
  const std::uint64_t blocks = blocks_.load(std::memory_order_relaxed);
  const auto offset = static_cast<std::int32_t>(sequence - static_cast<std::uint32_t>(blocks));
  return static_cast<int>((blocks + static_cast<std::uint64_t>(static_cast<std::int64_t>(offset))) % kReceiveSlots);
}

namespace {

// Two readings of one host clock a rounding step apart (a host that works out each
// instance's time from a float) count as one time.
bool SameHostTime(double a, double b) {
  constexpr double kRoundingSteps = 1e-12;
  return std::fabs(a - b) <= kRoundingSteps * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

QUORVIN_AUDIO_PATH std::uint32_t QuorvinClient::NextBlock(const QuorvinInstance* instance, double timeValue,
                                                          std::uint32_t span) {
  BlockStart start;
  start.timeValue = timeValue;
  start.span = span;
  return NextBlock(instance, start);
}

QUORVIN_AUDIO_PATH std::uint32_t QuorvinClient::NextBlock(const QuorvinInstance* instance, const BlockStart& start,
                                                          bool* guessedPast) {
  std::lock_guard stream(streamMutex_);
  if (guessedPast) *guessedPast = false;
  if (Destroyed() || !instance) return 0;
  const Roster& roster = CurrentRoster();
  // Each instance runs once per host block: one that comes again starts the next
  // block. Any other is placed by what its cycle shows (ChooseBlock); where that tells
  // nothing, one a block behind joins the current one, and one that was away (new, or
  // not processed for a while) is placed by the host's time, only once the host's clock
  // has shown that it marks blocks (two calls in a row of one block with the same time),
  // else by whether another active instance takes part in the current block.
  const std::uint32_t counter = Counter();
  const std::uint32_t own = CountOf(roster, instance);
  std::erase_if(roster.uncounted, [instance](Registration* registration) {
    if (registration->instance != instance) return false;
    registration->counted.store(true, std::memory_order_relaxed);
    return true;
  });
  const std::uint32_t step = start.span > 0 ? start.span : 1;
  const BlockDecision decision =
      ChooseBlock(own, start,
                  BlockUnderWay{counter, current_.span, blockAdvance_, blockStartedAt_, blockInterval_,
                                clockMarksBlocks_ && hostTimeMoves_ && std::isfinite(start.timeValue)});
  if (decision.choice == BlockChoice::JoinPrevious && leaving_.block + step == counter && !leaving_.sent) {
    // Its part of the block left, whose request waits for it.
    ++blockCallSerial_;
    ++leaving_.openParts;
    previousCallTime_ = start.timeValue;
    return leaving_.block;
  }
  bool starts = decision.choice == BlockChoice::Start;
  // Chosen by the steady clock, or by where the others stand.
  bool guessed = decision.blocks == 0 && own != counter && decision.choice != BlockChoice::Undecided;
  if ((decision.choice == BlockChoice::Undecided || decision.choice == BlockChoice::JoinPrevious) && !OneBehind(own)) {
    starts = clockMarksBlocks_ ? !SameHostTime(start.timeValue, previousCallTime_)
                               : !CurrentBlockHasParticipants(roster, instance);
    // Only a host time that moves from block to block tells; and where the block its
    // transport named has gone, any other is a guess.
    guessed = !(clockMarksBlocks_ && hostTimeMoves_) || decision.choice == BlockChoice::JoinPrevious;
  }
  if (guessedPast && guessed) *guessedPast = (starts ? counter + step : counter) != own + step;
  ++blockCallSerial_;
  if (starts) {
    drainedInBlock_ = false;
    if (blockCalls_ > 1) clockMarksBlocks_ = sameTimeInBlock_;
    // Left within the call that began it: others still to come to it join it yet.
    const double now = start.Now();
    MoveCounter(roster, blocks_.load(std::memory_order_relaxed) + step,
                start.withinCall && own == counter && RequestHeldBack(roster, false));
    current_.span = step;
    blockCalls_ = 1;
    sameTimeInBlock_ = false;
    blockAdvance_ = decision.blocks > 0 ? start.advance / decision.blocks : BlockStart::kUnknown;
    blockInterval_ = now - blockStartedAt_;
    blockStartedAt_ = now;
    hostTimeMoves_ =
        std::isfinite(blockTime_) && std::isfinite(start.timeValue) && !SameHostTime(start.timeValue, blockTime_);
    blockTime_ = start.timeValue;
  } else {
    ++blockCalls_;
    if (SameHostTime(start.timeValue, previousCallTime_)) sameTimeInBlock_ = true;
    // A block whose starter could not tell its move learns it from one that ran a block ago.
    if (!std::isfinite(blockAdvance_) && OneBehind(own)) blockAdvance_ = start.advance;
  }
  // Its part of the block is open until it finishes it (FinishBlock).
  ++current_.openParts;
  previousCallTime_ = start.timeValue;
  return Counter();
}

QUORVIN_AUDIO_PATH bool QuorvinClient::CurrentBlockHasParticipants(const Roster& roster,
                                                                   const QuorvinInstance* caller) const {
  const std::uint32_t counter = Counter();
  for (const QuorvinInstance* instance : roster.instances) {
    if (instance == caller || instance->isSuspended()) continue;
    const std::uint32_t count = CountOf(roster, instance);
    if (count == counter || OneBehind(count)) return true;
  }
  return false;
}

QUORVIN_AUDIO_PATH std::uint32_t QuorvinClient::RegisteredCountOf(const Roster& roster, const QuorvinInstance* instance,
                                                                  std::uint32_t own) const {
  for (const Registration* registration : roster.uncounted) {
    if (registration->instance == instance && registration->ownCount == own &&
        !registration->counted.load(std::memory_order_relaxed)) {
      return registration->registeredAt;
    }
  }
  return own;
}

unsigned QuorvinClient::BufferLatency() const {
  if (Destroyed()) return 0;
  return latency_.load(std::memory_order_relaxed);
}

void QuorvinClient::SetBufferLatency(unsigned blocks) {
  if (Destroyed()) return;
  latency_.store(blocks, std::memory_order_relaxed);
  win::DWORD disposition = 0;
  if (win::HKEY key = OpenSettingsKey(&disposition)) {
    StoreHalfLatency(key, blocks / 2);
    win::RegCloseKey(key);
  }
  {
    // The unit sockets hold the replies that arrive within the latency.
    std::lock_guard guard(mutex_);
    if (!Destroyed()) PrepareUnitSockets();
  }
  CallEach(nullptr, [blocks](QuorvinInstance* instance) { instance->setLatency(blocks); });
}

bool QuorvinClient::ChannelAvailable(std::uint32_t unitAddress, int channel, const QuorvinInstance* asker) const {
  std::lock_guard guard(mutex_);
  for (const QuorvinInstance* instance : instances_) {
    if (instance != asker && instance->getUnitAddress() == unitAddress && !instance->isChannelFree(channel)) {
      return false;
    }
  }
  return true;
}

void QuorvinClient::UpdateChannelBusy(const QuorvinInstance* instance) {
  CallEach(instance, [](QuorvinInstance* other) { other->updateChannelBusy(); });
}

template <typename Call>
void QuorvinClient::CallEach(const QuorvinInstance* excluded, Call call) {
  std::unique_lock lock(mutex_);
  if (Destroyed()) return;
  std::vector<QuorvinInstance*> targets;
  targets.reserve(instances_.size());
  for (QuorvinInstance* instance : instances_) {
    if (instance != excluded) targets.push_back(instance);
  }
  const std::thread::id self = std::this_thread::get_id();
  for (QuorvinInstance* instance : targets) {
    // Removed since the walk began: its owner may have freed it already.
    if (Destroyed() || std::find(instances_.begin(), instances_.end(), instance) == instances_.end()) continue;
    callouts_.push_back({instance, self});
    // Ends the call-out's note even when the call throws.
    struct Ending {
      QuorvinClient& client;
      std::unique_lock<std::mutex>& lock;
      const QuorvinInstance* instance;
      std::thread::id thread;
      ~Ending() {
        lock.lock();
        auto& notes = client.callouts_;
        const auto note = std::find_if(notes.rbegin(), notes.rend(), [this](const Callout& c) {
          return c.instance == instance && c.thread == thread;
        });
        if (note != notes.rend()) notes.erase(std::next(note).base());
        client.calloutEnded_.notify_all();
      }
    } ending{*this, lock, instance, self};
    lock.unlock();
    call(instance);
  }
}

void QuorvinClient::WaitForCallouts(std::unique_lock<std::mutex>& lock, const QuorvinInstance* instance) {
  const std::thread::id self = std::this_thread::get_id();
  // A call-out on this thread is the caller's own stack: waiting for it would never end.
  const auto running = [&] {
    return std::any_of(callouts_.begin(), callouts_.end(),
                       [&](const Callout& c) { return c.instance == instance && c.thread != self; });
  };
  while (running()) {
    QuorvinClientTesting::NoteCalloutWait(instance);
    calloutEnded_.wait(lock);
  }
}

// The processing lock outlives Shutdown, so a block that entered it before the
// teardown can still leave it and no other thread waits on it forever.
QUORVIN_AUDIO_PATH void QuorvinClient::ProcessLock() {
  if (processLock_.Enter() != Lock::kUsable) return;
  if (processDepth_++ == 0) processOwner_.store(::pthread_self(), std::memory_order_relaxed);
}

QUORVIN_AUDIO_PATH void QuorvinClient::ProcessUnlock() {
  if (processLock_.State() == Lock::kUsable && processDepth_ > 0 && --processDepth_ == 0) {
    processOwner_.store(kNoOwner, std::memory_order_relaxed);
  }
  processLock_.Leave();
}

// Only the owner ever finds its own identity there.
QUORVIN_AUDIO_PATH bool QuorvinClient::ProcessLockHeldByCaller() const {
  return processOwner_.load(std::memory_order_relaxed) == ::pthread_self();
}

void QuorvinClient::RunBetweenStreamingOperations(const std::function<void()>& change) {
  std::lock_guard stream(streamMutex_);
  change();
}

bool QuorvinClient::AudioDropouts() const {
  if (Destroyed()) return false;
  return dropouts_.load(std::memory_order_relaxed);
}

QUORVIN_AUDIO_PATH void QuorvinClient::SetAudioDropouts(bool dropouts) {
  if (Destroyed()) return;
  dropouts_.store(dropouts, std::memory_order_relaxed);
}

}  // namespace QuorvinClient
