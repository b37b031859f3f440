#pragma once
// A pair of float vectors, x then y, that exists to be made by name.
#include <cstdint>

#include "VFloatVector.h"
#include "VObject.h"

namespace VFoundation {

class VFloatVectorMapXY : public VObject {
 public:
  VFloatVectorMapXY();
  ~VFloatVectorMapXY() override;
  VFloatVectorMapXY(const VFloatVectorMapXY&) = delete;
  VFloatVectorMapXY& operator=(const VFloatVectorMapXY&) = delete;

  static VClass* StaticClass();

  VFloatVector& X() { return m_x; }
  VFloatVector& Y() { return m_y; }

 private:
  VFloatVector m_x;
  VFloatVector m_y;
};

}  // namespace VFoundation
