/*
 * Converts between numbers and bytes by shifting, so results do not depend on the machine's own
 * byte order. Stream functions pass through a small byte buffer, and the float ones reuse the
 * 32-bit ones. A null stream answers false.
 */
#include "ByteOrder.h"

#include <cstring>

// The operands widen to int, so the cast drops the excess: 0x1234 gives 0x123412, cut to 0x3412.
std::uint16_t SwapBytes16(std::uint16_t value) { return static_cast<std::uint16_t>(value >> 8 | value << 8); }

std::uint32_t SwapBytes32(std::uint32_t value) {
  return value >> 24 | (value >> 8 & 0xFF00u) | (value << 8 & 0xFF0000u) | value << 24;
}

void PutBigEndian32(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value >> 24);
  at[1] = static_cast<unsigned char>(value >> 16);
  at[2] = static_cast<unsigned char>(value >> 8);
  at[3] = static_cast<unsigned char>(value);
}

std::uint32_t GetBigEndian32(const unsigned char* at) {
  // Widened to unsigned before shifting: as an int, a top byte of 0x80 or more would reach the
  // sign bit.
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

std::uint32_t GetLittleEndian32(const unsigned char* at) {
  return std::uint32_t{at[3]} << 24 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[1]} << 8 | at[0];
}

bool ReadBigEndian32(std::FILE* stream, std::uint32_t* out) {
  unsigned char bytes[4];
  if (!stream || std::fread(bytes, 1, sizeof bytes, stream) != sizeof bytes) return false;
  // A null out still consumes the four bytes, which skips the number.
  if (out) *out = GetBigEndian32(bytes);
  return true;
}

bool ReadBigEndian16(std::FILE* stream, std::uint16_t* out) {
  unsigned char bytes[2];
  if (!stream || std::fread(bytes, 1, sizeof bytes, stream) != sizeof bytes) return false;
  if (out) *out = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
  return true;
}

bool ReadBigEndianFloat(std::FILE* stream, float* out) {
  std::uint32_t bits;
  if (!ReadBigEndian32(stream, &bits)) return false;
  // Copies the bit pattern instead of converting the number: 0x3F800000 comes out as 1.0.
  if (out) std::memcpy(out, &bits, sizeof bits);
  return true;
}

bool WriteBigEndian32(std::FILE* stream, std::uint32_t value) {
  unsigned char bytes[4];
  PutBigEndian32(bytes, value);
  return stream && std::fwrite(bytes, 1, sizeof bytes, stream) == sizeof bytes;
}

bool WriteBigEndianFloat(std::FILE* stream, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return WriteBigEndian32(stream, bits);
}
