// The foundation library's TGA decoder, on whole-file bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "VData.h"
#include "VImage.h"
#include "VImageIOTarga.h"

using namespace VFoundation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64u << 20) return 0;
  auto* bytes = new VData(static_cast<std::uint32_t>(size));
  if (size) std::memcpy(bytes->GetBytes(), data, size);
  auto* image = new VImage();
  if (VImageIOTarga().Decode(bytes, image)) image->GetPixel(0, 0);
  image->Release();
  bytes->Release();
  return 0;
}
