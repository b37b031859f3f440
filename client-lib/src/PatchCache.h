#pragma once
// The process-wide copy of every known unit's patches, ordered by unit address.
// Its mutex guards the map only and is never held across a network call: callers
// fetch from the unit first and install the result afterwards.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "PatchRecords.h"

class PatchCache {
 public:
  static PatchCache& Instance();

  bool Contains(std::uint32_t unit) const;

  // Runs read on the unit's entry under the lock; false, without calling it, when
  // the unit is not cached.
  template <class Reader>
  bool Read(std::uint32_t unit, Reader&& read) const {
    std::lock_guard lock(mutex_);
    const auto entry = units_.find(unit);
    if (entry == units_.end()) return false;
    read(static_cast<const UnitPatches&>(entry->second));
    return true;
  }

  // Runs change on the unit's entry under the lock, creating the entry first when
  // create is set; false when there is no entry to change.
  template <class Changer>
  bool Change(std::uint32_t unit, bool create, Changer&& change) {
    std::lock_guard lock(mutex_);
    auto entry = units_.find(unit);
    if (entry == units_.end()) {
      if (!create) return false;
      entry = units_.emplace(unit, UnitPatches{}).first;
    }
    change(entry->second);
    return true;
  }

  // Drops every unit not in units; answers the listed units, in their order, that
  // are not cached or whose banks never loaded.
  std::vector<std::uint32_t> KeepOnly(const std::vector<std::uint32_t>& units);

 private:
  PatchCache() = default;

  mutable std::mutex mutex_;
  std::map<std::uint32_t, UnitPatches> units_;
};

// Called with the addresses of all resolved units whenever the unit list changes:
// drops the units that have gone and loads the new ones and those that never loaded.
// Makes blocking network calls.
void RefreshPatchCaches(const std::vector<std::uint32_t>& resolvedAddresses);
