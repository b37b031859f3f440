#pragma once
// Test hook of the popup menus, whichever driver runs them.
#include "win/api.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

// Whether a popup menu is open now (TrackPopupMenu's or OpenPopupMenu's); safe to ask
// from any thread, also while the menu's thread is held in a modal menu.
bool PopupMenuOpen();

}  // namespace testing
}  // namespace win
