#pragma once
// The class pool that recycles released instances of a pooled class: an object array
// guarded by its own critical section. Each pooled class keeps an in-pool flag
// (m_inPool) and names this class its friend.
#include <atomic>
#include <cstdint>

#include "VCriticalSection.h"
#include "VObjectArray.h"

namespace VFoundation {

class ObjectPool {
 public:
  // Waiting for the pool lock without a time-out.
  static constexpr std::int32_t kWaitForever = -1;

  constexpr ObjectPool() = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // Makes the array and its lock when they do not exist yet.
  void Create();
  // Empties and releases both.
  void Destroy();
  bool Exists() const { return m_array.load(std::memory_order_acquire) != nullptr; }
  VObjectArray* Array() const { return m_array.load(std::memory_order_acquire); }
  std::int32_t Count() const;

  // The last pooled object, retained and out of the pool with its flag cleared, after
  // reset ran on it under the pool lock; null when the pool is empty or busy.
  template <typename T, typename Reset>
  T* Take(std::int32_t waitMs, Reset reset) {
    VObjectArray* array = Array();
    VCriticalSection* lock = m_lock.load(std::memory_order_acquire);
    if (!array || !lock || !Acquire(lock, waitMs)) return nullptr;
    T* object = nullptr;
    std::int32_t last = array->Count() - 1;
    if (last >= 0) {
      object = static_cast<T*>(array->ObjectAtIndex(last));
      object->Retain();
      array->RemoveObjectAtIndex(last);
      reset(object);
      object->m_inPool = false;
    }
    lock->Unlock();
    return object;
  }

  // Pools an object its caller is about to release for the last time: it must hold
  // the only reference and not be pooled already. prepare runs first (it may empty the
  // object); the caller then runs the ordinary release, which leaves the pool's reference.
  template <typename T, typename Prepare>
  bool Offer(T* object, std::int32_t waitMs, Prepare prepare) {
    VObjectArray* array = Array();
    VCriticalSection* lock = m_lock.load(std::memory_order_acquire);
    if (!array || !lock || static_cast<VObject*>(object) == array) return false;
    if (VObject::CountBits(object->RetainCount()) != 1 || object->m_inPool) return false;
    if (!Acquire(lock, waitMs)) return false;
    bool pooled = false;
    if (VObject::CountBits(object->RetainCount()) == 1 && !object->m_inPool) {
      prepare(object);
      object->m_inPool = true;
      pooled = array->AddObject(object);
      if (!pooled) object->m_inPool = false;
    }
    lock->Unlock();
    return pooled;
  }

 private:
  static bool Acquire(VCriticalSection* lock, std::int32_t waitMs) {
    if (waitMs == kWaitForever) {
      lock->Lock();
      return true;
    }
    return lock->TryLock(waitMs);
  }

  std::atomic<VObjectArray*> m_array{nullptr};
  std::atomic<VCriticalSection*> m_lock{nullptr};
};

}  // namespace VFoundation
