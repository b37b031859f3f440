/*
 * Moves numbers between host values and fixed places in a byte buffer by shifting, so the host's
 * own byte order does not matter. Signed and floating-point values pass through the unsigned
 * function of their width, which also does the range check. Writers never grow the buffer, so the
 * caller must size it first.
 */
#pragma once
// Explicit big-endian reads and writes at byte offsets. Every access is bounds
// checked: a codec bug throws instead of touching memory outside the datagram.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace unitcodec {

using Bytes = std::vector<std::uint8_t>;

inline void RequireRange(std::size_t size, std::size_t at, std::size_t width) {
  // Testing `at` first keeps the subtraction from wrapping, as `at + width` could for a huge
  // offset. With 10 bytes and width 4, offset 6 passes (10 - 6 = 4) and offset 7 throws.
  if (at > size || size - at < width) throw std::out_of_range("datagram field outside the bytes");
}

inline void PutU8(Bytes& bytes, std::size_t at, std::uint8_t value) {
  RequireRange(bytes.size(), at, 1);
  bytes[at] = value;
}

inline void PutU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  RequireRange(bytes.size(), at, 2);
  bytes[at] = static_cast<std::uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<std::uint8_t>(value);
}

inline void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  RequireRange(bytes.size(), at, 4);
  // The shifts run 24, 16, 8, 0, so 0x01020304 is stored as 01 02 03 04.
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

inline void PutU64(Bytes& bytes, std::size_t at, std::uint64_t value) {
  RequireRange(bytes.size(), at, 8);
  for (std::size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
}

inline void PutI32(Bytes& bytes, std::size_t at, std::int32_t value) {
  PutU32(bytes, at, static_cast<std::uint32_t>(value));
}
inline void PutF32(Bytes& bytes, std::size_t at, float value) {
  // Keeps the bit pattern instead of converting the number: 1.0f becomes 3F 80 00 00.
  PutU32(bytes, at, std::bit_cast<std::uint32_t>(value));
}
inline void PutF64(Bytes& bytes, std::size_t at, double value) {
  PutU64(bytes, at, std::bit_cast<std::uint64_t>(value));
}

inline std::uint8_t GetU8(std::span<const std::uint8_t> bytes, std::size_t at) {
  RequireRange(bytes.size(), at, 1);
  return bytes[at];
}

inline std::uint16_t GetU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  RequireRange(bytes.size(), at, 2);
  return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

inline std::uint32_t GetU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  RequireRange(bytes.size(), at, 4);
  std::uint32_t value = 0;
  // Each step moves the earlier bytes up by eight bits: 01 02 gives 0x01, then 0x0102.
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

inline std::uint64_t GetU64(std::span<const std::uint8_t> bytes, std::size_t at) {
  RequireRange(bytes.size(), at, 8);
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | bytes[at + i];
  return value;
}

inline std::int32_t GetI32(std::span<const std::uint8_t> bytes, std::size_t at) {
  // The bits are kept, so FF FF FF FF reads as -1.
  return static_cast<std::int32_t>(GetU32(bytes, at));
}
inline float GetF32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::bit_cast<float>(GetU32(bytes, at));
}
inline double GetF64(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::bit_cast<double>(GetU64(bytes, at));
}

}  // namespace unitcodec
