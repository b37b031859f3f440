#pragma once
// Filling menus for the toolkit's tests.
#include <string>
#include <vector>

#include "CtrlMenu.h"
#include "CtrlMenuItem.h"

namespace ctrltest {

// Appends one item per text ("-" makes a separator) in the given item style; the menu
// keeps them.
inline void AddMenuItems(VCtrl::CtrlMenu* menu, const std::vector<std::string>& texts,
                         VCtrl::CtrlStyle* style = nullptr) {
  for (const std::string& text : texts) {
    auto* item = new VCtrl::CtrlMenuItem(text.c_str(), nullptr, style);
    menu->AddItem(item);
    item->Release();
  }
}

}  // namespace ctrltest
