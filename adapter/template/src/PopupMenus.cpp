/*
 * Builds, shows and frees popup menus, and offers one-call choosers on top. The choosers number
 * their items from 1, which leaves 0 to mean that nothing was chosen or no menu could be made.
 */
#include "PopupMenus.h"

#include <new>

#include "win/input.h"
#include "win/menu.h"

PopupMenu* CreatePopupMenuObject() {
  win::HMENU handle = win::CreatePopupMenu();
  if (!handle) return nullptr;
  auto* menu = new (std::nothrow) PopupMenu{0, handle};
  // Without the wrapper object nobody would own the handle, so it is freed here.
  if (!menu) win::DestroyMenu(handle);
  return menu;
}

void AddMenuItem(PopupMenu* menu, int id, const char* text) {
  if (!menu) return;
  if (win::InsertMenu(menu->menu, static_cast<win::UINT>(id), win::MF_BYPOSITION | win::MF_STRING,
                      static_cast<win::UINT_PTR>(id), text ? text : ""))
    ++menu->count;
}

int ShowPopupMenu(PopupMenu* menu) {
  if (!menu) return 0;
  win::POINT at{0, 0};
  win::GetCursorPos(&at);
  // TPM_RETURNCMD makes the call return the chosen item's id instead of posting a command, and 0
  // when the user dismisses the menu.
  return static_cast<int>(
      win::TrackPopupMenu(menu->menu, win::TPM_RETURNCMD, at.x, at.y, 0, win::GetForegroundWindow(), nullptr));
}

void DestroyPopupMenuObject(PopupMenu* menu) {
  if (!menu) return;
  win::DestroyMenu(menu->menu);
  delete menu;
}

int ChooseFromTexts(int count, const char* const* texts) {
  PopupMenu* menu = CreatePopupMenuObject();
  if (!menu) return 0;
  for (int i = 0; i < count && texts; ++i) AddMenuItem(menu, i + 1, texts[i]);
  const int chosen = ShowPopupMenu(menu);
  DestroyPopupMenuObject(menu);
  return chosen;
}

int ChooseFromList(const PathList& list) {
  std::vector<const char*> texts;
  texts.reserve(list.size());
  // The pointers refer to the texts inside `list`, which stays unchanged until the menu closes.
  for (const PathText& path : list) texts.push_back(path.c_str());
  return ChooseFromTexts(static_cast<int>(texts.size()), texts.data());
}
