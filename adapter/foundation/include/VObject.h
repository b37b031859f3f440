#pragma once
// The root of every class: a reference-counted object that knows its class record.
#include <atomic>
#include <cstdint>

#include "VClass.h"

namespace VFoundation {

class VAIFile;
class VString;

class VObject {
 public:
  // A null record means "VObject"'s own. The count starts at 1.
  explicit VObject(VClass* record = nullptr);
  // A copy is a new instance of the same class with its own count of 1.
  VObject(const VObject& other);
  // Assignment copies state in derived classes; the class and the count stay.
  VObject& operator=(const VObject&) { return *this; }
  virtual ~VObject();

  // Both return the new count; Release deletes the object when it reaches 0.
  virtual std::int32_t Retain();
  virtual std::int32_t Release();
  // A fresh default instance from the class factory; null without a factory.
  virtual VObject* Copy();
  virtual void Serialize(VAIFile& file);
  // "[" + class name + "]".
  virtual VString Description();
  // The address folded to 32 bits.
  virtual std::uint32_t Hash();
  // Identity at the root.
  virtual bool IsEqual(VObject* other);

  static VClass* StaticClass();

  VClass* GetClass() const { return m_class; }
  const char* GetClassName() const;
  bool IsMemberOfClass(const VClass* record) const { return record && m_class == record; }
  bool IsKindOfClass(const VClass* record) const;
  // The root has no state to copy.
  VObject* CopyFrom(VObject* other);

  std::int32_t RetainCount() const { return m_refCount.load(std::memory_order_acquire); }

 private:
  VClass* m_class;
  std::atomic<std::int32_t> m_refCount;
};

}  // namespace VFoundation
