#pragma once
// Byte-order steps shared by the datagram conversions and the receive check.
// They work on raw bytes (memcpy in and out), so neither alignment nor the type
// of the stored value matters; a swapped double is never loaded as a double.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace streambytes {

inline constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

// Host order <-> network order, in place; the same step in both directions.
inline void Flip16(unsigned char* at) {
    if constexpr (!kHostIsBigEndian) {
        std::uint16_t value;
        std::memcpy(&value, at, sizeof value);
        value = __builtin_bswap16(value);
        std::memcpy(at, &value, sizeof value);
    }
}

inline void Flip32(unsigned char* at) {
    if constexpr (!kHostIsBigEndian) {
        std::uint32_t value;
        std::memcpy(&value, at, sizeof value);
        value = __builtin_bswap32(value);
        std::memcpy(at, &value, sizeof value);
    }
}

inline void Flip64(unsigned char* at) {
    if constexpr (!kHostIsBigEndian) {
        std::uint64_t value;
        std::memcpy(&value, at, sizeof value);
        value = __builtin_bswap64(value);
        std::memcpy(at, &value, sizeof value);
    }
}

inline void Flip32Words(unsigned char* at, std::size_t words) {
    for (std::size_t i = 0; i < words; ++i) Flip32(at + 4 * i);
}

// Reads a big-endian field without changing the buffer.
inline std::uint16_t ReadBig16(const unsigned char* at) {
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

inline std::uint32_t ReadBig32(const unsigned char* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
           std::uint32_t{at[3]};
}

}  // namespace streambytes
