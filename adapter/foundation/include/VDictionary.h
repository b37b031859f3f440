#pragma once
// Key objects mapped to value objects in insertion order, found by a linear IsEqual
// search: the property sets of controls, styles and graphs, a few dozen entries each.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VObjectArray;

class VDictionary : public VObject {
 public:
  VDictionary();
  ~VDictionary() override;
  VDictionary(const VDictionary&) = delete;
  VDictionary& operator=(const VDictionary&) = delete;

  static VClass* StaticClass();

  // VObject
  // Deep: the copy holds copies of the keys and of the values.
  VDictionary* Copy() override;
  // The keys as the object element "keyArray", the values as "valueArray".
  bool SerializeAsXML(VXMLFile& file) override;
  VString Description() override;

  // Empties this dictionary and fills it with copies of the other's keys and values
  // (none for null).
  virtual void SetFromDictionary(VDictionary* other);

  std::int32_t Count() const;
  // The value of the key that IsEqual to key (not retained). A miss logs the key and
  // this dictionary and gives null.
  VObject* ObjectForKey(VObject* key);
  // Replaces the value of an equal key, or appends a copy of key with value. The caller
  // keeps its own key; the value is retained.
  void SetObjectForKey(VObject* value, VObject* key);
  // Not retained; null out of range.
  VObject* KeyAtIndex(std::int32_t index) const;
  VObject* ObjectAtIndex(std::int32_t index) const;

 private:
  VObjectArray* m_keys;
  VObjectArray* m_values;
};

}  // namespace VFoundation
