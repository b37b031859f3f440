// The platform layer's BMP decoder, on the bytes of a bitmap resource (a file or a
// packed DIB).
#include <cstddef>
#include <cstdint>

#include "win/gdi.h"
#include "win/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (win::HBITMAP bitmap = win::DecodeBitmap(data, size)) {
    win::BITMAP info{};
    win::GetObject(bitmap, sizeof info, &info);
    win::DeleteObject(bitmap);
  }
  return 0;
}
