#pragma once
// A size as a reference-counted object; equal to another size of the same sides.
#include "SSize.h"
#include "VObject.h"

namespace VFoundation {

class VSize : public VObject {
 public:
  VSize();
  explicit VSize(const SSize& size);
  ~VSize() override;
  VSize(const VSize&) = delete;
  VSize& operator=(const VSize&) = delete;

  static VClass* StaticClass();

  // VObject
  VSize* Copy() override;
  // width, then height, as 32-bit integers.
  void Serialize(VAIFile& file) override;
  // "width" and "height"; a missing attribute leaves its side unchanged.
  bool SerializeAsXML(VXMLFile& file) override;
  // "[%s] width:%i height:%i"
  VString Description() override;
  // Only an object of the very class "VSize" with the same sides.
  bool IsEqual(VObject* other) override;

  const SSize& GetSize() const { return m_size; }
  void SetSize(const SSize& size) { m_size = size; }

 private:
  SSize m_size;
};

}  // namespace VFoundation
