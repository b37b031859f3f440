#pragma once
// Copies into the toolkit's 256-byte text buffers: at most 255 bytes, cut at a UTF-8
// character boundary, always terminated.
#include <cstddef>
#include <cstring>

namespace VSTGUI {

inline constexpr std::size_t kTextBufferSize = 256;

inline void copyText(char* out, const char* in) {
  if (!in) in = "";
  std::size_t n = std::strlen(in);
  if (n > kTextBufferSize - 1) {
    n = kTextBufferSize - 1;
    // Step back over continuation bytes so that no character is split.
    while (n > 0 && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80) --n;
  }
  std::memmove(out, in, n);
  out[n] = 0;
}

}  // namespace VSTGUI
