/*
 * Maps 32-bit keys to untyped pointers that it never frees. Null is refused on insertion, so a
 * null from Find means that the key is missing. Failed allocations are reported through
 * ThrowModelError(-1).
 */
#include "CVoidPtrMap.h"

#include <cinttypes>
#include <cstdio>
#include <new>

#include "PlugInModelError.h"

CVoidPtrMap::CVoidPtrMap() : m_map(new (std::nothrow) std::map<std::int32_t, void*>) {
  if (!m_map) ThrowModelError(-1);
}

CVoidPtrMap::~CVoidPtrMap() { delete m_map; }

void* CVoidPtrMap::Find(std::int32_t key) const {
  auto found = m_map->find(key);
  return found == m_map->end() ? nullptr : found->second;
}

void CVoidPtrMap::Remove(std::int32_t key) { m_map->erase(key); }

// An existing key gets the new pointer; the old one is dropped without being freed, so its owner
// has to keep track of it.
void CVoidPtrMap::Insert(std::int32_t key, void* pointer) {
  if (!pointer) ThrowModelError(-1);
  try {
    (*m_map)[key] = pointer;
  } catch (const std::bad_alloc&) {
    ThrowModelError(-1);
  }
}

void CVoidPtrMap::Dump() const {
  if (!m_map) return;
  // Addresses at their full width.
  std::printf("Dumping CVoidPtrMap  0x%08" PRIXPTR "\n", reinterpret_cast<std::uintptr_t>(this));
  for (const auto& [key, pointer] : *m_map) {
    auto value = reinterpret_cast<std::intptr_t>(pointer);
    std::printf(" item:  key: %d (0x%x)  value: %" PRIdPTR " (0x%" PRIxPTR ")\n", key, static_cast<unsigned>(key),
                value, static_cast<std::uintptr_t>(value));
  }
  std::fflush(stdout);
}
