#pragma once
// How much the records of what was shown (message boxes, choosers, menus) keep: a
// process may run for days, so only the latest are kept.
#include <cstddef>

namespace win::testing {

inline constexpr std::size_t kShownHistoryLimit = 256;

}  // namespace win::testing
