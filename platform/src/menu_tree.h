#pragma once
// The items of a popup menu, behind its HMENU.
#include <memory>
#include <string>
#include <vector>

#include "win/menu.h"

namespace win::detail {

struct MenuNode;

struct MenuItem {
  UINT flags = 0;
  UINT id = 0;
  std::string text;
  std::shared_ptr<MenuNode> submenu;
  UINT_PTR itemData = 0;  // MF_OWNERDRAW
};

struct MenuNode {
  HMENU handle = nullptr;
  std::vector<MenuItem> items;
};

std::shared_ptr<MenuNode> FindMenu(HMENU menu);

}  // namespace win::detail
