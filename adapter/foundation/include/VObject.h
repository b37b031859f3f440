#pragma once
// The root of every class: a reference-counted object that knows its class record.
#include <atomic>
#include <cstdint>

#include "VClass.h"

namespace VFoundation {

class VAIFile;
class VString;
class VXMLFile;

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
#ifdef FOUNDATION_PROBE_REVISION
  // The probe's revision frees through its own slot, which Release calls at zero.
  virtual void Delete();
#endif
  // A fresh default instance from the class factory; null without a factory.
  virtual VObject* Copy();
  virtual void Serialize(VAIFile& file);
  // The root has nothing to write or read; it answers whether the file reads.
  virtual bool SerializeAsXML(VXMLFile& file);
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

  // The part of a count that decides destruction and pooling: the probe's revision looks
  // at the low 30 bits only.
#ifdef FOUNDATION_PROBE_REVISION
  static constexpr std::int32_t kReleaseCountMask = 0x3FFFFFFF;
#else
  static constexpr std::int32_t kReleaseCountMask = -1;
#endif
  static constexpr std::int32_t CountBits(std::int32_t count) { return count & kReleaseCountMask; }

 private:
  VClass* m_class;
  std::atomic<std::int32_t> m_refCount;
};

}  // namespace VFoundation
