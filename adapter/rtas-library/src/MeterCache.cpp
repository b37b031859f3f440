/*
 * Holds the last known level and clip of each meter, so that a poll soon after a refresh is
 * answered from memory instead of by the owning process. The values live either in a fixed array
 * of entries or inside added MeterInfo objects, and HeldCount and Held hide which. ReadLevels
 * chooses between reset, refresh and held values; Refresh merges what the owner reports with what
 * is held. One recursive mutex guards this state: HeldCount, Held and Refresh take no lock
 * themselves and rely on the caller's.
 */
#include "MeterCache.h"

#include <algorithm>
#include <atomic>

#include "CDAEError.h"
#include "CProcess.h"
#include "testing/meter_cache_hooks.h"
#include "win/clock.h"

namespace {

// Called only when a lock attempt finds the mutex unavailable. It is atomic because SetWaitHook
// may replace it while other threads are locking.
std::atomic<meter_cache_testing::WaitHook> g_waitHook{nullptr};

constexpr std::int32_t kMaximumEntries = 32767;
constexpr std::int32_t kEveryMeter = -1;

// Refresh only when more than 1 ms has passed. The difference is taken modulo 2^32 so that
// the rule keeps working across the wrap of the millisecond counter.
bool RefreshDue(std::uint32_t now, std::uint32_t last) { return now - last > 1; }

}  // namespace

void meter_cache_testing::SetWaitHook(WaitHook hook) { g_waitHook.store(hook); }

class MeterCache::Lock {
 public:
  explicit Lock(std::recursive_mutex& mutex) : m_mutex(mutex) {
    if (m_mutex.try_lock()) return;
    if (auto hook = g_waitHook.load()) hook();
    m_mutex.lock();
  }
  ~Lock() { m_mutex.unlock(); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  std::recursive_mutex& m_mutex;
};

MeterCache::MeterCache(CProcess* owner, std::int32_t count) : m_owner(owner) {
  // The upper bound keeps the narrowing to 16 bits lossless, and the lower one stops a negative
  // count from turning into a huge array size.
  if (count < 0 || count > kMaximumEntries) throw CDAEError(host_error::kGeneric);
  m_entryCount = static_cast<std::int16_t>(count);
  m_entries = std::make_unique<MeterEntry[]>(static_cast<std::size_t>(count));
}

MeterCache::MeterCache() : m_objectForm(1) {}

MeterCache::~MeterCache() = default;

void MeterCache::SetOwner(CProcess* owner) {
  Lock lock(m_mutex);
  m_owner = owner;
}

void MeterCache::AddMeter(MeterInfo* meter) {
  if (!meter) throw CDAEError(host_error::kNullObject);
  // Ownership is taken before the lock and push_back, so a throw from either still deletes the
  // meter.
  std::unique_ptr<MeterInfo> owned(meter);
  Lock lock(m_mutex);
  m_meters.push_back(std::move(owned));
}

std::int32_t MeterCache::GetMeterCount() const {
  Lock lock(m_mutex);
  return static_cast<std::int32_t>(m_meters.size());
}

// Indexes count from 1; anything outside 1 to the meter count yields null. The cache keeps
// ownership of the returned meter.
MeterInfo* MeterCache::GetMeter(std::int32_t index) const {
  Lock lock(m_mutex);
  if (index < 1 || index > static_cast<std::int32_t>(m_meters.size())) return nullptr;
  return m_meters[static_cast<std::size_t>(index - 1)].get();
}

std::int32_t MeterCache::CountMetersOfType(EMeterType type) const {
  Lock lock(m_mutex);
  std::int32_t count = 0;
  for (const auto& meter : m_meters) count += meter->GetType() == type;
  return count;
}

// Both n and the answer count from 1: among types A, B, A the second A gives 3. The answer is 0
// when there are fewer than n matches or n is below 1.
std::int32_t MeterCache::FindMeterOfType(EMeterType type, std::int32_t n) const {
  Lock lock(m_mutex);
  std::int32_t seen = 0;
  for (std::size_t i = 0; i < m_meters.size(); ++i) {
    if (m_meters[i]->GetType() == type && ++seen == n) return static_cast<std::int32_t>(i + 1);
  }
  return 0;
}

std::int32_t MeterCache::HeldCount() const {
  return m_objectForm ? static_cast<std::int32_t>(m_meters.size()) : m_entryCount;
}

MeterEntry& MeterCache::Held(std::int32_t position) {
  auto at = static_cast<std::size_t>(position);
  return m_objectForm ? m_meters[at]->Entry() : m_entries[at];
}

void MeterCache::ReadLevels(std::uint8_t readerTag, std::int32_t* levels, std::uint8_t* clips, std::int32_t index,
                            std::int32_t* outLevel, std::uint8_t reset) {
  Lock lock(m_mutex);
  const std::int32_t count = HeldCount();
  // The arrays are one element per meter; without them nothing can be read or answered.
  const bool arrays = count == 0 || (levels && clips);

  if (reset) {
    if (!arrays) return;
    if (m_owner) m_owner->ReadMeterLevels(levels, clips);
    for (std::int32_t i = 0; i < count; ++i) {
      if (m_objectForm) {
        Held(i).level = 0;
        Held(i).clip = 0;
      } else {
        levels[i] = 0;
        clips[i] = 0;
      }
    }
    return;
  }

  const bool single = index != kEveryMeter;
  if (single) {
    // The answer is cleared before the checks that follow, so a bad index or missing arrays reads
    // as level 0.
    if (!outLevel) return;
    *outLevel = 0;
    if (index < 1 || index > count) return;
  }
  if (!arrays) return;

  const std::uint32_t now = win::GetTickCount();
  if (RefreshDue(now, m_lastRefresh)) {
    // This time is shared by all readers, so a second reader inside the window gets held values no
    // matter who caused the refresh.
    m_lastRefresh = now;
    Refresh(readerTag, levels, clips, single ? index : kEveryMeter, outLevel);
    return;
  }
  if (single) {
    *outLevel = Held(index - 1).level;
    return;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    levels[i] = Held(i).level;
    clips[i] = Held(i).clip;
  }
}

bool MeterCache::ReadAnyClipped(std::uint8_t readerTag, std::int32_t* levels, std::uint8_t* clips) {
  Lock lock(m_mutex);
  // ReadLevels locks the mutex again, which works because it is recursive. Holding it here as well
  // keeps the count unchanged until clips has been scanned.
  ReadLevels(readerTag, levels, clips, kEveryMeter, nullptr, 0);
  if (!clips) return false;
  return std::any_of(clips, clips + HeldCount(), [](std::uint8_t clip) { return clip != 0; });
}

// Takes fresh levels from the owner. A reader that polls after another reader took a
// higher level, which has since fallen, receives that level once instead of the fresh one.
void MeterCache::Refresh(std::uint8_t readerTag, std::int32_t* levels, std::uint8_t* clips, std::int32_t index,
                         std::int32_t* outLevel) {
  if (m_owner) m_owner->ReadMeterLevels(levels, clips);
  const std::int32_t count = HeldCount();
  if (index != kEveryMeter) *outLevel = levels[index - 1];
  for (std::int32_t i = 0; i < count; ++i) {
    MeterEntry& held = Held(i);
    const bool answered = index == kEveryMeter || i == index - 1;
    if (answered) {
      std::int32_t& level = index == kEveryMeter ? levels[i] : *outLevel;
      const std::int32_t fresh = level;
      // If reader 1 took 80 and the owner now reports 30, reader 2 receives 80 while 30 and tag 2
      // are stored, so its next refresh gets the fresh level.
      if (held.readerTag != readerTag && fresh < held.level) level = held.level;
      held.level = fresh;
    } else {
      held.level = levels[i];
    }
    held.readerTag = readerTag;
    held.clip = clips[i];
  }
}
