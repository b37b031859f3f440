/*
 * Keeps a growable, ordered list of VObject pointers, null allowed, with one reference held to
 * each non-null item. The pointer block is handed to a VData object in m_storage while m_items
 * points straight at it; EnsureRoom replaces both together, so a raw items pointer goes stale on
 * growth. Methods that change the list take the container's lock and then call the Locked methods
 * or each other, so the lock has to be re-entrant. Work on two containers goes through PairLock.
 */
#include "VObjectContainer.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <utility>

#include "DebugWarning.h"
#include "VCriticalSectionLock.h"
#include "VData.h"

namespace VFoundation {

namespace {

VClassSlot g_objectContainerRecord{nullptr};

constexpr std::int32_t kDefaultGrowStep = 32;

VObject* MakeContainer(VClass*) { return new (std::nothrow) VObjectContainer(); }

}  // namespace

VClass* VObjectContainer::StaticClass() {
  return VClass::Obtain(g_objectContainerRecord, {"VObjectContainer", &VObject::StaticClass, &MakeContainer, nullptr,
                                                  nullptr, sizeof(VObjectContainer)});
}

// Orders the two locks by address, so that threads pairing the same containers in opposite roles
// cannot deadlock. One container on both sides is locked once, and a null container adds no lock.
VObjectContainer::PairLock::PairLock(VObjectContainer* a, VObjectContainer* b)
    : m_first(a ? a->GetLock() : nullptr), m_second(b ? b->GetLock() : nullptr) {
  if (m_first == m_second) m_second = nullptr;
  if (m_first && m_second && std::less<VCriticalSection*>()(m_second, m_first)) std::swap(m_first, m_second);
  if (m_first) m_first->Lock();
  if (m_second) m_second->Lock();
}

VObjectContainer::PairLock::~PairLock() {
  if (m_second) m_second->Unlock();
  if (m_first) m_first->Unlock();
}

VObjectContainer::VObjectContainer(VClass* record, std::int32_t initialCapacity)
    : VObject(record ? record : VObjectContainer::StaticClass()), m_lock(new (std::nothrow) VCriticalSection()) {
  if (initialCapacity > 0) {
    // A temporary step makes the first block exactly as large as asked: 100 gives room for 100,
    // and the next growth adds 32 to make 132.
    m_growStep = initialCapacity;
    EnsureRoom();
    m_growStep = kDefaultGrowStep;
  }
}

VObjectContainer::~VObjectContainer() {
  RemoveAllLocked();
  if (m_storage) m_storage->Release();
}

// Makes sure that one more pointer fits. On failure the block, count and capacity stay as they
// were, so a caller can simply return false.
bool VObjectContainer::EnsureRoom() {
  if (m_count < m_capacity) return true;
  // A step below 1 would store past the end of a full array.
  std::int32_t step = m_growStep >= 1 ? m_growStep : kDefaultGrowStep;
  // Tested by subtraction, because the sum itself could overflow.
  if (m_capacity > std::numeric_limits<std::int32_t>::max() - step) return false;
  std::int32_t capacity = m_capacity + step;
  std::uint64_t bytes = static_cast<std::uint64_t>(capacity) * sizeof(VObject*);
  if (bytes > std::numeric_limits<std::uint32_t>::max()) return false;
  // Storage is made without throwing: a failed growth is an ordinary false here.
  void* slots = std::calloc(static_cast<std::size_t>(capacity), sizeof(VObject*));
  if (!slots) return false;
  auto* storage = new (std::nothrow) VData();
  if (!storage) {
    std::free(slots);
    return false;
  }
  if (m_count > 0) std::memcpy(slots, m_items, static_cast<std::size_t>(m_count) * sizeof(VObject*));
  storage->SetBytes(slots, static_cast<std::uint32_t>(bytes), true);
  // The old block goes only now that its pointers have been copied. The item references move along
  // with them, so no reference count changes.
  if (m_storage) m_storage->Release();
  m_storage = storage;
  m_items = static_cast<VObject**>(slots);
  m_capacity = capacity;
  return true;
}

// The caller must hold the lock, or be the only one who knows the container. The item is retained
// only once room is certain, so a failed append leaves its count alone.
bool VObjectContainer::AppendLocked(VObject* object) {
  if (!EnsureRoom()) return false;
  if (object) object->Retain();
  m_items[m_count++] = object;
  return true;
}

void VObjectContainer::RemoveAllLocked() {
  // Detach first: releasing an item may run code that looks at this container.
  for (std::int32_t i = m_count - 1; i >= 0; --i) {
    VObject* item = m_items[i];
    m_items[i] = nullptr;
    // With items A, B and C the count is already 2 when C is released, so code run from that
    // release finds only A and B.
    m_count = i;
    if (item) item->Release();
  }
  m_count = 0;
}

void VObjectContainer::RemoveAllAndFreeStorage() {
  Guard guard(this);
  RemoveAllLocked();
  if (m_storage) m_storage->Release();
  m_storage = nullptr;
  m_items = nullptr;
  m_capacity = 0;
}

// Ends with an empty container that has one fresh block of the current step. The outer guard keeps
// other threads from adding between the two calls.
void VObjectContainer::Reset() {
  Guard guard(this);
  RemoveAllAndFreeStorage();
  EnsureRoom();
}

std::int32_t VObjectContainer::Count() const { return m_count; }

// Out of range gives null, which looks the same as a stored null. The pointer is not retained for
// the caller, and no lock is taken.
VObject* VObjectContainer::ObjectAtIndex(std::int32_t index) const {
  return (index >= 0 && index < m_count) ? m_items[index] : nullptr;
}

bool VObjectContainer::AddObject(VObject* object) {
  Guard guard(this);
  return AppendLocked(object);
}

bool VObjectContainer::AddObjectsFromContainer(VObjectContainer* other) {
  if (!other) return true;
  PairLock lock(this, other);
  // The other's count as it was: adding a container to itself must end.
  std::int32_t count = other->m_count;
  bool all = true;
  for (std::int32_t i = 0; i < count; ++i) {
    // The block pointer is read anew on each pass, since growth moves it when a container is added
    // to itself.
    if (!AppendLocked(other->m_items[i])) all = false;
  }
  return all;
}

// Removes the first occurrence only. Null gives false, because IndexOfObject never finds it.
bool VObjectContainer::RemoveObject(VObject* object) {
  Guard guard(this);
  std::int32_t index = IndexOfObject(object);
  return index >= 0 && RemoveObjectAtIndex(index);
}

void VObjectContainer::RemoveAllObjects() {
  Guard guard(this);
  RemoveAllLocked();
}

bool VObjectContainer::RemoveObjectAtIndex(std::int32_t index) {
  Guard guard(this);
  if (index < 0) {
    DebugWarning("VObjectContainer::RemoveObjectAtIndex - Warn: liIndex (%i) < 0\n", index, m_count);
    return false;
  }
  if (index >= m_count) {
    DebugWarning("VObjectContainer::RemoveObjectAtIndex - Warn: liIndex (%i) > numObjects (%i)\n", index, m_count);
    return false;
  }
  VObject* item = m_items[index];
  // Closes the gap: with 5 items and index 1, three pointers move down, the count drops to 4 and
  // slot 4 is cleared.
  std::memmove(m_items + index, m_items + index + 1, static_cast<std::size_t>(m_count - index - 1) * sizeof(VObject*));
  m_items[--m_count] = nullptr;
  // Released last, when the list is consistent again, because the item's destructor may call back
  // into it.
  if (item) item->Release();
  return true;
}

// Takes out at most one occurrence for each entry of the other container, so an item held twice
// here needs two entries there.
bool VObjectContainer::RemoveObjectsInContainer(VObjectContainer* other) {
  if (!other) return true;
  PairLock lock(this, other);
  for (std::int32_t i = 0; i < other->m_count; ++i) {
    VObject* item = other->m_items[i];
    if (!item) continue;
    std::int32_t index = IndexOfObject(item);
    if (index >= 0) RemoveObjectAtIndex(index);
  }
  return true;
}

bool VObjectContainer::ReplaceObjectAtIndex(VObject* object, std::int32_t index) {
  Guard guard(this);
  // An index equal to the count appends, so slots can be filled in order from an empty container.
  if (index == m_count) return AppendLocked(object);
  if (index < 0 || index > m_count) {
    DebugWarning("VObjectContainer::ReplaceObjectAtIndex - Warn: liIndex (%i) > numObjects (%i)\n", index, m_count);
    return false;
  }
  // Retain first, so that replacing an item by itself keeps it alive.
  if (object) object->Retain();
  VObject* old = m_items[index];
  m_items[index] = object;
  if (old) old->Release();
  return true;
}

bool VObjectContainer::InsertObjectAtIndex(VObject* object, std::int32_t index) {
  Guard guard(this);
  if (index < 0 || index > m_count) return false;
  if (!EnsureRoom()) return false;
  if (object) object->Retain();
  // Shifts the tail up by one into the free slot that EnsureRoom has just secured. An index equal
  // to the count moves nothing.
  std::memmove(m_items + index + 1, m_items + index, static_cast<std::size_t>(m_count - index) * sizeof(VObject*));
  m_items[index] = object;
  ++m_count;
  return true;
}

bool VObjectContainer::ExchangeObjectsAtIndices(std::int32_t first, std::int32_t second) {
  if (first < 0 || first >= m_count || second < 0 || second >= m_count) return false;
  Guard guard(this);
  // The count may have dropped while waiting for the lock.
  if (first >= m_count || second >= m_count) return false;
  std::swap(m_items[first], m_items[second]);
  return true;
}

bool VObjectContainer::SwapObjects(std::int32_t first, std::int32_t second) {
  return ExchangeObjectsAtIndices(first, second);
}

VObjectContainer* VObjectContainer::Copy() {
  auto* copy = new (std::nothrow) VObjectContainer();
  if (!copy) return nullptr;
  Guard guard(this);
  // A step equal to the count lets one growth hold all items. Only this container is locked, since
  // no other thread knows the copy yet.
  copy->m_growStep = m_count;
  for (std::int32_t i = 0; i < m_count; ++i) copy->AppendLocked(m_items[i]);
  copy->m_growStep = m_growStep;
  return copy;
}

VObjectContainer* VObjectContainer::CopyItems() {
  auto* copy = new (std::nothrow) VObjectContainer();
  if (!copy) return nullptr;
  Guard guard(this);
  copy->m_growStep = m_count;
  for (std::int32_t i = 0; i < m_count; ++i) {
    // Null items stay null and keep their position in the copy.
    VObject* item = m_items[i] ? m_items[i]->Copy() : nullptr;
    copy->AppendLocked(item);
    if (item) item->Release();
  }
  copy->m_growStep = m_growStep;
  return copy;
}

// The returned pointer is good only while the lock is held and until the next growth. It is null
// when there is no storage.
VObject** VObjectContainer::LockItems(VCriticalSectionLock& lock) {
  lock.Take(m_lock.Get());
  return m_items;
}

VObject** VObjectContainer::GetItems() { return m_items; }

VObject** VObjectContainer::LockItems(VCriticalSectionLock* lock) {
  if (lock) lock->Take(m_lock.Get());
  return m_items;
}

VObject* const* VObjectContainer::GetItems() const { return m_items; }

bool VObjectContainer::ContainsObject(VObject* object) { return IndexOfObject(object) >= 0; }

// Compares addresses and gives the lowest index. A null object is reported as not found, even
// where null items are stored.
std::int32_t VObjectContainer::IndexOfObject(VObject* object) {
  if (!object) return -1;
  Guard guard(this);
  for (std::int32_t i = 0; i < m_count; ++i) {
    if (m_items[i] == object) return i;
  }
  return -1;
}

void VObjectContainer::SetGrowStep(std::int32_t step) {
  Guard guard(this);
  m_growStep = step;
}

std::int32_t VObjectContainer::GetGrowStep() const { return m_growStep; }

// Checks one direction only: each item of the other must be held here, so [A, B, C] accepts [A]
// but not the reverse. Order and repeats do not count.
bool VObjectContainer::IsEqualToContainer(VObjectContainer* other) {
  if (other == this) return true;
  if (!other) return false;
  PairLock lock(this, other);
  for (std::int32_t i = 0; i < other->m_count; ++i) {
    if (!ContainsObject(other->m_items[i])) return false;
  }
  return true;
}

bool VObjectContainer::IsNotEqualToContainer(VObjectContainer* other) { return !IsEqualToContainer(other); }

bool VObjectContainer::IsEqual(VObject* other) {
  if (other == this) return true;
  // The exact class match is also what makes the cast below valid.
  if (!other || other->GetClass() != GetClass()) return false;
  auto* container = static_cast<VObjectContainer*>(other);
  PairLock lock(this, container);
  // Containment both ways with equal counts, so that the relation is an equivalence.
  return m_count == container->m_count && IsEqualToContainer(container) && container->IsEqualToContainer(this);
}

// The comparison function receives the addresses of two slots, that is pointers to VObject
// pointers, and must cope with null items if there are any. Items that compare equal may end up in
// any order.
void VObjectContainer::Sort(CompareFunction compare) {
  if (!compare) return;
  Guard guard(this);
  if (m_count > 1) std::qsort(m_items, static_cast<std::size_t>(m_count), sizeof(VObject*), compare);
}

}  // namespace VFoundation
