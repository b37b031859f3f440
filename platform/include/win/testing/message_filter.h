#pragma once
// Which queued messages a retrieval may take (see message_hooks.h).
#include <algorithm>
#include <vector>

#include "win/api.h"
#include "win/message.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

struct MessageFilter {
  enum class Windows { Any, ThreadOnly, Listed };
  Windows windows = Windows::Any;
  std::vector<HWND> listed;  // the filter window and its descendants
  UINT min = 0;
  UINT max = 0;

  bool TakesMessage(UINT message) const { return (min == 0 && max == 0) || (message >= min && message <= max); }
  bool TakesWindow(HWND hwnd) const {
    switch (windows) {
      case Windows::Any:
        return true;
      case Windows::ThreadOnly:
        return hwnd == nullptr;
      case Windows::Listed:
        return std::find(listed.begin(), listed.end(), hwnd) != listed.end();
    }
    return false;
  }
  bool Takes(const MSG& msg) const { return TakesMessage(msg.message) && TakesWindow(msg.hwnd); }
};

}  // namespace testing
}  // namespace win
