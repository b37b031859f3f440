#pragma once
// TGA 2.0 files: uncompressed true-colour data of 24 or 32 bits in, 32-bit images out.
#include "IImageIO.h"

namespace VFoundation {

class VImageIOTarga : public IImageIO {
 public:
  // Sides above this are refused before anything is allocated.
  static constexpr std::int32_t kMaxSide = 16384;

  using IImageIO::ReadFile;
  // The name as given, else the image folder plus the name. The image is named as given.
  VImage* ReadFile(const char* name) override;
  // 32 bits, descriptor 8, bottom row first, straight (not premultiplied) colours. A
  // failed write leaves no file behind.
  bool WriteFile(VImage* image, const VString& name) override;
  std::int32_t Reserved() override { return 0; }
  // Only type 2 without a colour map, at 24 or 32 bits; colours are premultiplied
  // by alpha (">> 8"), and 24-bit data gets alpha 0.
  bool Decode(VData* data, VImage* image) override;
};

}  // namespace VFoundation
