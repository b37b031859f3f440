#pragma once
// A counted string of bits over a byte buffer: bit i is in byte i / 8, counted from
// the least significant bit.
#include <cstdint>

#include "VData.h"
#include "VObject.h"

namespace VFoundation {

class VBitString : public VObject {
 public:
  // The count keeps its low 29 bits; the buffer holds that many bits, zeroed.
  explicit VBitString(std::int32_t bitCount = 0);
  ~VBitString() override;
  VBitString(const VBitString&) = delete;
  VBitString& operator=(const VBitString&) = delete;

  static VClass* StaticClass();

  // VObject
  // The count as 32 bits, then the bytes.
  void Serialize(VAIFile& file) override;
  // Same class, same count and the same bits; bits beyond the count do not matter.
  bool IsEqual(VObject* other) override;

  // Takes the other's bytes and count; returns this.
  virtual VBitString* SetFromBitString(const VBitString& other);

  std::int32_t GetBitCount() const { return m_bitCount; }
  VData& Bytes() { return m_bytes; }
  const VData& Bytes() const { return m_bytes; }

 private:
  VData m_bytes;
  std::int32_t m_bitCount = 0;
};

}  // namespace VFoundation
