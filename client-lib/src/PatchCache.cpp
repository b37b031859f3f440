/*
 * Holds the unit entries behind one mutex and brings them in line with a new unit list: KeepOnly
 * prunes the map and returns the units to load, and RefreshPatchCaches loads those one after
 * another once the lock is released.
 */
#include "PatchCache.h"

#include <algorithm>

#include "PelorinPatches.h"

PatchCache& PatchCache::Instance() {
  // Never deleted: the discovery worker may still refresh while the process exits.
  static PatchCache* cache = new PatchCache();
  return *cache;
}

bool PatchCache::Contains(std::uint32_t unit) const {
  std::lock_guard lock(mutex_);
  return units_.contains(unit);
}

std::vector<std::uint32_t> PatchCache::KeepOnly(const std::vector<std::uint32_t>& units) {
  std::lock_guard lock(mutex_);
  std::erase_if(units_,
                [&](const auto& entry) { return std::find(units.begin(), units.end(), entry.first) == units.end(); });
  std::vector<std::uint32_t> toLoad;
  for (const std::uint32_t unit : units) {
    const auto entry = units_.find(unit);
    const bool loaded = entry != units_.end() && entry->second.loaded;
    // The second search drops duplicates: with only unit 7 loaded, the list 5, 7, 5 gives just 5.
    if (!loaded && std::find(toLoad.begin(), toLoad.end(), unit) == toLoad.end()) toLoad.push_back(unit);
  }
  return toLoad;
}

void RefreshPatchCaches(const std::vector<std::uint32_t>& resolvedAddresses) {
  for (const std::uint32_t unit : PatchCache::Instance().KeepOnly(resolvedAddresses))
    PelorinPatches::UpdatePatches(unit);
}
