#pragma once
// Byte-order steps shared by the datagram conversions and the receive check.
// They work on raw bytes (memcpy in and out), so neither alignment nor the type
// of the stored value matters; a swapped double is never loaded as a double.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace streambytes {

inline constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

// Host order <-> network order of one word, in place; the same step in both directions.
template <typename Word>
inline void Flip(unsigned char* at) {
  static_assert(std::is_unsigned_v<Word> && (sizeof(Word) == 2 || sizeof(Word) == 4 || sizeof(Word) == 8));
  if constexpr (!kHostIsBigEndian) {
    Word value;
    std::memcpy(&value, at, sizeof value);
    if constexpr (sizeof(Word) == 2)
      value = __builtin_bswap16(value);
    else if constexpr (sizeof(Word) == 4)
      value = __builtin_bswap32(value);
    else
      value = __builtin_bswap64(value);
    std::memcpy(at, &value, sizeof value);
  }
}

inline void Flip32Words(unsigned char* at, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) Flip<std::uint32_t>(at + 4 * i);
}

// Copies 32-bit words from one byte order to the other; the buffers must not overlap.
inline void CopyFlipped32Words(unsigned char* to, const unsigned char* from, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) {
    std::uint32_t value;
    std::memcpy(&value, from + 4 * i, sizeof value);
    if constexpr (!kHostIsBigEndian) value = __builtin_bswap32(value);
    std::memcpy(to + 4 * i, &value, sizeof value);
  }
}

// Reads a big-endian field without changing the buffer.
inline std::uint16_t ReadBig16(const unsigned char* at) { return static_cast<std::uint16_t>((at[0] << 8) | at[1]); }

inline std::uint32_t ReadBig32(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

}  // namespace streambytes
