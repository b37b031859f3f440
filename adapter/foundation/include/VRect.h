#pragma once
// A rectangle as a reference-counted object: serialised and described.
#include <cstdint>

#include "SRect.h"
#include "VObject.h"

namespace VFoundation {

class VRect : public VObject {
 public:
  VRect();
  VRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  explicit VRect(const SRect& rect);
  ~VRect() override;
  VRect(const VRect&) = delete;
  VRect& operator=(const VRect&) = delete;

  static VClass* StaticClass();
  // The shared zero rectangle; callers neither retain nor release it.
  static VRect* ZeroRect();

  // VObject
  VRect* Copy() override;
  // x, y, width, height as 32-bit integers: the point's form, then the size's.
  void Serialize(VAIFile& file) override;
  // "x", "y", "width", "height"; reading makes a missing one 0.
  bool SerializeAsXML(VXMLFile& file) override;
  // "[VRect] origin: (%i,%i) size: (%i, %i)"
  VString Description() override;

  const SRect& GetRect() const { return m_rect; }
  void SetRect(const SRect& rect) { m_rect = rect; }

 private:
  SRect m_rect;
};

}  // namespace VFoundation
