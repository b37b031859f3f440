#include "loaded_modules.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace win::detail {

namespace {

struct Generation {
  unsigned long long adds = 0;
  unsigned long long subs = 0;
  bool operator==(const Generation&) const = default;
};

struct Scan {
  Generation generation;
  std::vector<const void*> addresses;  // one address inside each loaded object
  bool countersOnly = false;
};

int Visit(dl_phdr_info* info, std::size_t size, void* data) {
  auto* scan = static_cast<Scan*>(data);
  if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
    scan->generation = {info->dlpi_adds, info->dlpi_subs};
  }
  if (scan->countersOnly) return 1;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
      scan->addresses.push_back(reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
      break;
    }
  }
  return 0;
}

Generation CurrentGeneration() {
  Scan scan;
  scan.countersOnly = true;
  dl_iterate_phdr(Visit, &scan);
  return scan.generation;
}

// The loader's handles of all loaded objects, rebuilt whenever something was loaded or unloaded.
class HandleCache {
 public:
  bool Contains(const void* handle) {
    std::lock_guard lock(mutex_);
    Generation now = CurrentGeneration();
    if (!valid_ || now != generation_) Rebuild();
    return std::find(handles_.begin(), handles_.end(), handle) != handles_.end();
  }

 private:
  void Rebuild() {
    Scan scan;
    dl_iterate_phdr(Visit, &scan);
    handles_.clear();
    for (const void* address : scan.addresses) {
      Dl_info info;
      void* map = nullptr;
      if (dladdr1(address, &info, &map, RTLD_DL_LINKMAP) && map) handles_.push_back(map);
    }
    generation_ = scan.generation;
    // A load or unload during the scan leaves the list for one call only.
    valid_ = CurrentGeneration() == generation_;
  }

  std::mutex mutex_;
  bool valid_ = false;
  Generation generation_;
  std::vector<const void*> handles_;
};

}  // namespace

bool IsLoadedModule(const void* handle) {
  if (!handle) return false;
  static HandleCache* cache = new HandleCache;  // never destroyed: used until exit
  return cache->Contains(handle);
}

}  // namespace win::detail
