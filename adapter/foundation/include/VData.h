#pragma once
// A byte buffer, owned or borrowed: container storage, whole files, image resources.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VData : public VObject {
 public:
  // A length above 0 gives an owned, zero-filled buffer.
  explicit VData(std::uint32_t length = 0, VClass* record = nullptr);
  ~VData() override;
  VData(const VData&) = delete;
  VData& operator=(const VData&) = delete;

  static VClass* StaticClass();

  // VObject
  VData* Copy() override;
  // Reads as many bytes as the current length, or writes them; no length is stored.
  void Serialize(VAIFile& file) override;
  // "[%s] Length: %li  Ptr: 0x%08X  Owned: %s"
  VString Description() override;
  bool IsEqual(VObject* other) override;

  // Equal lengths, and the same buffer or equal bytes.
  virtual bool IsEqualToData(const VData* other) const;

  // Throws VException (id 1) when memory is short; otherwise true. With keep, the
  // smaller of the old and new lengths is kept.
  bool SetLength(std::uint32_t length, bool keep);
  // Refers to the bytes without copying; owned bytes must come from std::malloc.
  void SetBytes(void* bytes, std::uint32_t length, bool owned);
  void Assign(const VData& other);

  std::uint8_t* GetBytes() const { return m_bytes; }
  std::uint32_t GetLength() const { return m_length; }
  bool IsOwned() const { return m_owned; }

 private:
  // Borrowed bytes may be read-only (resources): copy them before writing into them.
  void MakeOwned();
  void FreeBytes();

  std::uint8_t* m_bytes = nullptr;
  std::uint32_t m_length = 0;
  bool m_owned = false;
};

}  // namespace VFoundation
