#pragma once
// Test hook of the popup menus, whichever driver runs them.
#include <optional>
#include <string>
#include <vector>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// Whether a popup menu is open now (TrackPopupMenu's or OpenPopupMenu's); safe to ask
// from any thread, also while the menu's thread is held in a modal menu.
bool PopupMenuOpen();

// The open popup menu as it was asked for: where (screen coordinates; the driver may
// move it to fit the screen) and the texts of its first level, separators as "".
struct PopupMenuShown {
  POINT at{0, 0};
  std::vector<std::string> texts;
};
std::optional<PopupMenuShown> ShownPopupMenu();

}  // namespace testing
}  // namespace win
