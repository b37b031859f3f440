#pragma once
// The code of the library error an action throws; 0 when it throws none.
#include <cstdint>
#include <functional>

#include "CDAEError.h"

inline std::int32_t CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CDAEError& error) {
    return error.GetCode();
  }
  return 0;
}
