/*
 * Narrows element types at compile time by forwarding to the untyped array; only the bulk add runs
 * its own loop, under both arrays' locks.
 */
#pragma once
// An object array of one element type: typed forms of five operations.
#include <cstdint>

#include "VObjectArray.h"

namespace VFoundation {

template <typename T>
class VObjectArrayTmpl : public VObjectArray {
 public:
  VObjectArrayTmpl() = default;

  using VObjectArray::AddObjectsFromContainer;
  using VObjectArray::IndexOfEqualObject;
  using VObjectArray::InsertObjectAtIndex;
  using VObjectArray::RemoveObject;
  using VObjectArray::ReplaceObjectAtIndex;

  virtual std::int32_t IndexOfEqualObject(T* object) { return VObjectArray::IndexOfEqualObject(object); }
  // True only when every single add succeeded.
  virtual bool AddObjectsFromContainer(VObjectArrayTmpl<T>* other) {
    if (!other) return true;
    // Two threads adding a pair of arrays to each other cannot deadlock, since the lock order is
    // fixed.
    PairLock lock(this, other);
    // Read once, so adding an array to itself ends: 3 items become 6.
    std::int32_t count = other->Count();
    bool all = true;
    for (std::int32_t i = 0; i < count; ++i) {
      if (!AddObject(other->ObjectAtIndex(i))) all = false;
    }
    return all;
  }
  // The qualified base call matters: unqualified, a T* would pick this overload again and recurse
  // endlessly.
  virtual bool RemoveObject(T* object) { return VObjectArray::RemoveObject(object); }
  virtual bool ReplaceObjectAtIndex(T* object, std::int32_t index) {
    return VObjectArray::ReplaceObjectAtIndex(object, index);
  }
  virtual bool InsertObjectAtIndex(T* object, std::int32_t index) {
    return VObjectArray::InsertObjectAtIndex(object, index);
  }
};

}  // namespace VFoundation
