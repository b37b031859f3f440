#include "ObjectPool.h"

#include <new>

namespace VFoundation {

void ObjectPool::Create() {
  if (!m_lock.load(std::memory_order_acquire)) {
    m_lock.store(new (std::nothrow) VCriticalSection(), std::memory_order_release);
  }
  if (!m_array.load(std::memory_order_acquire)) {
    // Built directly, not through a pooled factory: the pool is never itself pooled.
    m_array.store(new (std::nothrow) VObjectArray(), std::memory_order_release);
  }
}

void ObjectPool::Destroy() {
  VCriticalSection* lock = m_lock.load(std::memory_order_acquire);
  if (lock) lock->Lock();
  VObjectArray* array = m_array.exchange(nullptr, std::memory_order_acq_rel);
  if (array) {
    // Pooled objects still carry their in-pool flag, so emptying frees them.
    array->RemoveAllObjects();
    array->Release();
  }
  if (lock) lock->Unlock();
  lock = m_lock.exchange(nullptr, std::memory_order_acq_rel);
  if (lock) lock->Release();
}

std::int32_t ObjectPool::Count() const {
  VObjectArray* array = Array();
  return array ? array->Count() : 0;
}

}  // namespace VFoundation
