#include "Approvals.h"

#include <algorithm>

namespace browser {

bool Approvals::Take(const std::string& url) {
  const auto found = std::find(asked_.begin(), asked_.end(), url);
  if (found == asked_.end()) return false;
  asked_.erase(asked_.begin(), found + 1);
  return true;
}

}  // namespace browser
