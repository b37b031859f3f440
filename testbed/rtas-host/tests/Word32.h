#pragma once
// The 32-bit word at a byte offset of a record the host or a plug-in wrote, in the machine's
// byte order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline std::uint32_t Word32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}
