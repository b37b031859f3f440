#pragma once
// Check-and-throw family: each returns or throws CDAEError.
#include <cstdint>

void ThrowIfError(std::int32_t code);
std::uint8_t ThrowIfFalse(std::uint8_t value);  // -7400
// -7053 for a null pointer, handle or zero flag; pointer-sized so that nothing is truncated.
void ThrowIfNull(std::uintptr_t value);
void ThrowIfNullHandle(std::uintptr_t value);
void ThrowIfNullResult(std::uintptr_t value);
inline void ThrowIfNull(const void* pointer) { ThrowIfNull(reinterpret_cast<std::uintptr_t>(pointer)); }
inline void ThrowIfNullHandle(const void* pointer) { ThrowIfNullHandle(reinterpret_cast<std::uintptr_t>(pointer)); }
inline void ThrowIfNullResult(const void* pointer) { ThrowIfNullResult(reinterpret_cast<std::uintptr_t>(pointer)); }
void ThrowIfOSErr(std::int16_t code);
[[noreturn]] void ThrowGenericError();   // -1
[[noreturn]] void ThrowGenericError2();  // -1
// Codes of 100 or more pass unchanged; smaller ones become code - 9200. Answers 0 for 0.
std::int32_t ThrowConvertedError(std::int16_t code);
