#pragma once
// A growable array of 32-bit floats over a byte buffer; the plot widget draws them.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VData;

class VFloatVector : public VObject {
 public:
  explicit VFloatVector(std::uint32_t count = 0);
  ~VFloatVector() override;
  VFloatVector(const VFloatVector&) = delete;
  VFloatVector& operator=(const VFloatVector&) = delete;

  static VClass* StaticClass();

  // Shrinking only lowers the count. Growing keeps the values and sets the new ones to
  // 0.0; false, with a count of 0, when the room cannot be had.
  virtual bool SetCount(std::uint32_t count);
  std::uint32_t Count() const { return m_count; }
  // 0.0 at or beyond the count.
  float GetValue(std::uint32_t index) const { return index < m_count ? m_values[index] : 0.0f; }
  // Null until the vector was first given room.
  float* Values() const { return m_values; }

  // The largest count whose bytes a buffer length can hold.
  static constexpr std::uint32_t kMaxCount = 0xFFFFFFFFu / sizeof(float);

 private:
  float* m_values = nullptr;
  std::uint32_t m_count = 0;
  VData* m_storage = nullptr;
};

}  // namespace VFoundation
