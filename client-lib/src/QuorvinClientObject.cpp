#include "QuorvinClientObject.h"

#include <algorithm>
#include <new>
#include <sys/socket.h>

#include "DebugMessage.h"
#include "QuorvinInstance.h"
#include "QuorvinServerList.h"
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
  ReadStoredLatency();

  socket_ = std::make_unique<Client>(kStreamingPort, SOCK_DGRAM);
  socket_->SetReceiveBufferSize(kSocketBufferBytes);
  socket_->SetSendBufferSize(kSocketBufferBytes);

  RegisterUnitListHandler();

  packetBuffer_.reset(new (std::nothrow) unsigned char[kPacketBufferBytes]);
  if (packetBuffer_) {
    packetBufferSize_ = kPacketBufferBytes;
  } else {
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
  // registry freed below.
  QuorvinServerList::StopRendezvous();
  std::lock_guard guard(mutex_);
  destroyed_.store(true, std::memory_order_release);
  instances_.clear();
  instances_.shrink_to_fit();
  socket_.reset();
  packetBuffer_.reset();
  packetBufferSize_ = 0;
}

void QuorvinClient::AddInstance(QuorvinInstance* instance) {
  std::lock_guard guard(mutex_);
  // Every walk calls into each entry, so a null one would crash the audio thread.
  if (Destroyed() || !instance) return;
  instances_.push_back(instance);
  dropouts_.store(false, std::memory_order_relaxed);
}

void QuorvinClient::RemoveInstance(QuorvinInstance* instance) {
  {
    std::lock_guard guard(mutex_);
    if (Destroyed()) return;
    const auto found = std::find(instances_.begin(), instances_.end(), instance);
    if (found != instances_.end()) instances_.erase(found);
  }
  for (QuorvinInstance* remaining : InstancesExcept(nullptr)) remaining->updateChannelBusy();
}

unsigned QuorvinClient::NumInstances() const {
  std::lock_guard guard(mutex_);
  return static_cast<unsigned>(instances_.size());
}

std::uint32_t QuorvinClient::BufferCount(double timeValue) {
  std::lock_guard guard(mutex_);
  if (Destroyed()) return 0;
  if (timeValue > lastTime_) {
    lastTime_ = timeValue;
    ++counter_;
  }
  return counter_;
}

void QuorvinClient::SetBufferCount(std::uint32_t count) {
  std::lock_guard guard(mutex_);
  if (Destroyed()) return;
  counter_ = count;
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
  for (QuorvinInstance* instance : InstancesExcept(nullptr)) instance->setLatency(blocks);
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
  for (QuorvinInstance* other : InstancesExcept(instance)) other->updateChannelBusy();
}

std::vector<QuorvinInstance*> QuorvinClient::InstancesExcept(const QuorvinInstance* excluded) const {
  std::vector<QuorvinInstance*> copy;
  std::lock_guard guard(mutex_);
  copy.reserve(instances_.size());
  for (QuorvinInstance* instance : instances_) {
    if (instance != excluded) copy.push_back(instance);
  }
  return copy;
}

// The processing lock outlives Shutdown, so a block that entered it before the
// teardown can still leave it and no other thread waits on it forever.
void QuorvinClient::ProcessLock() { processLock_.Enter(); }

void QuorvinClient::ProcessUnlock() { processLock_.Leave(); }

bool QuorvinClient::AudioDropouts() const {
  if (Destroyed()) return false;
  return dropouts_.load(std::memory_order_relaxed);
}

void QuorvinClient::SetAudioDropouts(bool dropouts) {
  if (Destroyed()) return;
  dropouts_.store(dropouts, std::memory_order_relaxed);
}

}  // namespace QuorvinClient
