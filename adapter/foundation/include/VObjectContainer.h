#pragma once
// An ordered array of retained objects with its own recursive lock. It grows by a
// fixed step: 32, 64, 96, ...
#include <cstdint>

#include "VCriticalSection.h"
#include "VObject.h"
#include "VObjectRef.h"

namespace VFoundation {

class VCriticalSectionLock;
class VData;

class VObjectContainer : public VObject {
 public:
  using CompareFunction = int (*)(const void* a, const void* b);

  explicit VObjectContainer(VClass* record = nullptr, std::int32_t initialCapacity = 0);
  ~VObjectContainer() override;
  VObjectContainer(const VObjectContainer&) = delete;
  VObjectContainer& operator=(const VObjectContainer&) = delete;

  static VClass* StaticClass();

  // VObject. Copy is shallow: a new "VObjectContainer" holding the same items.
  VObjectContainer* Copy() override;
  // The very same class, the same count, and each holding all the other's items.
  bool IsEqual(VObject* other) override;

  virtual void RemoveAllAndFreeStorage();
  // Empty, with room for one grow step.
  virtual void Reset();
  virtual std::int32_t Count() const;
  // Null out of range. Not retained; no lock.
  virtual VObject* ObjectAtIndex(std::int32_t index) const;
  // False when the storage cannot grow.
  virtual bool AddObject(VObject* object);
  // A null other gives true.
  virtual bool AddObjectsFromContainer(VObjectContainer* other);
  // The first slot holding that very pointer.
  virtual bool RemoveObject(VObject* object);
  virtual void RemoveAllObjects();
  virtual bool RemoveObjectAtIndex(std::int32_t index);
  virtual bool RemoveObjectsInContainer(VObjectContainer* other);
  // index == Count() appends.
  virtual bool ReplaceObjectAtIndex(VObject* object, std::int32_t index);
  // index == Count() appends; above it or negative gives false.
  virtual bool InsertObjectAtIndex(VObject* object, std::int32_t index);
  virtual bool ExchangeObjectsAtIndices(std::int32_t first, std::int32_t second);
  virtual bool SwapObjects(std::int32_t first, std::int32_t second);
  // Deep: a new container holding each item's Copy, the only reference to each.
  virtual VObjectContainer* CopyItems();
  // Moves the container's lock into the record and returns the items.
  virtual VObject** LockItems(VCriticalSectionLock& lock);
  virtual VObject** GetItems();
  virtual VObject** LockItems(VCriticalSectionLock* lock);
  virtual VObject* const* GetItems() const;
  virtual bool ContainsObject(VObject* object);
  // -1 for null or absent.
  virtual std::int32_t IndexOfObject(VObject* object);
  virtual void SetGrowStep(std::int32_t step);
  virtual std::int32_t GetGrowStep() const;
  // True when every item of other is also an item of this one (by identity).
  virtual bool IsEqualToContainer(VObjectContainer* other);
  virtual bool IsNotEqualToContainer(VObjectContainer* other);

  // C library quick sort of the item pointers.
  void Sort(CompareFunction compare);
  VCriticalSection* GetLock() const { return m_lock.Get(); }
  std::int32_t Capacity() const { return m_capacity; }

 protected:
  // Takes two containers' locks in one fixed order, whoever asks first.
  class PairLock {
   public:
    PairLock(VObjectContainer* a, VObjectContainer* b);
    ~PairLock();
    PairLock(const PairLock&) = delete;
    PairLock& operator=(const PairLock&) = delete;

   private:
    VCriticalSection* m_first;
    VCriticalSection* m_second;
  };

  class Guard {
   public:
    explicit Guard(const VObjectContainer* container) : m_lock(container->m_lock.Get()) {
      if (m_lock) m_lock->Lock();
    }
    ~Guard() {
      if (m_lock) m_lock->Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    VCriticalSection* m_lock;
  };

  // Room for one more item; false when the storage cannot grow.
  bool EnsureRoom();
  // Appends without locking; the caller holds the lock.
  bool AppendLocked(VObject* object);
  // Gives up every item; the caller holds the lock.
  void RemoveAllLocked();

 private:
  std::int32_t m_capacity = 0;
  std::int32_t m_growStep = 32;
  VData* m_storage = nullptr;
  std::int32_t m_count = 0;
  VObject** m_items = nullptr;
  VObjectRef<VCriticalSection> m_lock;
};

}  // namespace VFoundation
