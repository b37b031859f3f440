#pragma once
// A Pascal string the library wrote (length byte, then the characters) as text.
#include <cstdint>
#include <string>

inline std::string PascalText(const std::uint8_t* text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}
