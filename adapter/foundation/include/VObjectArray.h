#pragma once
// The pooled object array that the rest of the system creates.
#include <cstdint>

#include "VObjectContainer.h"

namespace VFoundation {

class VObjectArray : public VObjectContainer {
 public:
  explicit VObjectArray(VClass* record = nullptr);
  ~VObjectArray() override;

  static VClass* StaticClass();

  // The pooled factory: the last pooled array, or a new one. The caller releases it.
  static VObjectArray* Create();

  // VObject
  std::int32_t Release() override;
  VObjectArray* Copy() override;
  // "[%s] items: N", then each item's Description on its own indented line.
  VString Description() override;
  // "count", then one "object" element per item. Reading rebuilds the items by class
  // name, skipping (and logging) elements it cannot use.
  bool SerializeAsXML(VXMLFile& file) override;

  // Deep copy into a pooled array.
  VObjectArray* CopyItems() override;

  // This array's items become the other's (retained); the array itself is left alone.
  virtual void SetObjectsFromArray(VObjectArray* other);
  // This array's items become copies of the other's, held only here.
  virtual void SetCopiesFromArray(VObjectArray* other);
  // The first non-null item that IsEqual to object; -1 for null or none.
  virtual std::int32_t IndexOfEqualObject(VObject* object);

 private:
  friend class ObjectPool;

  bool m_inPool = false;
};

}  // namespace VFoundation
