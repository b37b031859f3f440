#pragma once
// Layout and picture of a popup menu, shared by the X11 popup and the PNG of the headless
// chooser: items 20 px high, 12 px Arial, check marks, submenu arrows, grey entries,
// separators, and columns started by MF_MENUBARBREAK. Owner-drawn items are sized and
// drawn by `owner` (WM_MEASUREITEM, WM_DRAWITEM); without an owner they stay empty.
#include <cstdint>
#include <vector>

#include "win/testing/headless.h"

namespace win::detail {

struct MenuPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
  std::vector<RECT> items;            // one per item, picture coordinates
};

// The picture is at least `minWidth` pixels wide.
MenuPicture RenderMenu(const std::vector<headless::MenuItemShown>& items, int highlighted = -1, HWND owner = nullptr,
                       int minWidth = 0);

}  // namespace win::detail
