#pragma once
// An array of raw, uncounted pointers that grows by a fixed step. The class registry
// is one.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VPtrArray : public VObject {
 public:
  explicit VPtrArray(bool ownsItems, VClass* record = nullptr);
  ~VPtrArray() override;

  VPtrArray(const VPtrArray&) = delete;
  VPtrArray& operator=(const VPtrArray&) = delete;

  static VClass* StaticClass();

  // False when the array is full and cannot grow; nothing changes then.
  bool Append(void* item);
  // Deletes the items when the array owns them, then frees the slots.
  void RemoveAll();

  std::int32_t Count() const { return m_count; }
  std::int32_t Capacity() const { return m_capacity; }
  void* ItemAt(std::int32_t index) const;
  bool OwnsItems() const { return m_ownsItems; }

 protected:
  // How an owned item is deleted; typed arrays delete it as their type.
  virtual void DeleteItem(void* item);

 private:
  void** m_items = nullptr;
  std::int32_t m_count = 0;
  std::int32_t m_capacity = 0;
  std::int32_t m_growStep = 32;
  bool m_ownsItems;
};

template <typename T>
class VPtrArrayTmpl : public VPtrArray {
 public:
  explicit VPtrArrayTmpl(bool ownsItems) : VPtrArray(ownsItems) {}
  // The base destructor can no longer reach DeleteItem, so the items go here.
  ~VPtrArrayTmpl() override { RemoveAll(); }

  bool Append(T* item) { return VPtrArray::Append(item); }
  T* ItemAt(std::int32_t index) const { return static_cast<T*>(VPtrArray::ItemAt(index)); }

 protected:
  void DeleteItem(void* item) override { delete static_cast<T*>(item); }
};

}  // namespace VFoundation
