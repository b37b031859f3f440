#pragma once
// The bare 16-bit code the older plug-in model throws from an action; 0 when it throws none.
#include <cstdint>
#include <functional>

inline std::int32_t ModelCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (std::int16_t code) {
    return code;
  }
  return 0;
}
