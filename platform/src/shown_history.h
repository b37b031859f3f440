#pragma once
// Appends to a record of what was shown, dropping the oldest beyond the limit.
#include <utility>
#include <vector>

#include "win/testing/shown_history.h"

namespace win::detail {

template <typename Shown>
void RecordShown(std::vector<Shown>& history, Shown shown) {
  if (history.size() >= testing::kShownHistoryLimit)
    history.erase(history.begin(),
                  history.begin() + static_cast<long>(history.size() - testing::kShownHistoryLimit + 1));
  history.push_back(std::move(shown));
}

}  // namespace win::detail
