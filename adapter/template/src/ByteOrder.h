#pragma once
// Big-endian numbers in byte buffers and binary streams (preset, bank and state data are
// big-endian whatever the machine), and byte swaps. Stream reads answer false at the end
// of the data, with the output left alone.
#include <cstdint>
#include <cstdio>

std::uint16_t SwapBytes16(std::uint16_t value);
std::uint32_t SwapBytes32(std::uint32_t value);

void PutBigEndian32(unsigned char* at, std::uint32_t value);
std::uint32_t GetBigEndian32(const unsigned char* at);
std::uint32_t GetLittleEndian32(const unsigned char* at);

bool ReadBigEndian32(std::FILE* stream, std::uint32_t* out);
bool ReadBigEndian16(std::FILE* stream, std::uint16_t* out);
// An IEEE 32-bit float stored big-endian.
bool ReadBigEndianFloat(std::FILE* stream, float* out);
bool WriteBigEndian32(std::FILE* stream, std::uint32_t value);
bool WriteBigEndianFloat(std::FILE* stream, float value);
