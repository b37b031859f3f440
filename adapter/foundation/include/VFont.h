#pragma once
// A GDI font owned by an object, so that styles can share it by reference count.
#include <cstdint>

#include "VObject.h"
#include "win/gdi.h"

namespace VFoundation {

class VFont : public VObject {
 public:
  // No font yet.
  VFont();
  // Deletes the font.
  ~VFont() override;

  VFont(const VFont&) = delete;
  VFont& operator=(const VFont&) = delete;

  static VClass* StaticClass();

  // A normal-weight proportional sans-serif font of that height; a width of -1 means
  // height * 5 / 14. The new font replaces (and deletes) the one held. False when the
  // font cannot be made; the object then holds none.
  bool Create(std::int32_t height, std::int32_t width);

  // Answers 13, whatever the font.
  virtual std::int32_t GetKind();

  win::HFONT GetHandle() const { return m_font; }

 private:
  win::HFONT m_font = nullptr;
};

}  // namespace VFoundation
