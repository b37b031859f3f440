// Popup menus: the item tree behind HMENU, and tracking through the driver.
#include <atomic>
#include <map>
#include <mutex>

#include "menu_tree.h"
#include "window_driver.h"
#include "window_table.h"
#include "win/error.h"
#include "win/message.h"
#include "win/testing/menus.h"

namespace win::detail {

namespace {

// Not recursive, and FindMenu locks it: call FindMenu before taking this lock, as InsertMenu and
// DestroyMenu do.
std::mutex g_menuMutex;
std::map<HMENU, std::shared_ptr<MenuNode>> g_menus;
// Only ever grows, in steps of 0x10, so the first handle is 0x5E0010 and the handle of a destroyed
// menu is not given to a later one.
std::uintptr_t g_next = 0x5E0000;
// A count rather than a flag, so that closing one of two open menus does not clear g_shown.
std::atomic<int> g_openMenus{0};
std::mutex g_shownMutex;
std::optional<testing::PopupMenuShown> g_shown;

HMENU NewMenu() {
  auto node = std::make_shared<MenuNode>();
  std::lock_guard lock(g_menuMutex);
  node->handle = reinterpret_cast<HMENU>(g_next += 0x10);
  g_menus[node->handle] = node;
  return node->handle;
}

// The caller holds g_menuMutex. Submenus go with their parent, but only the map entries are
// erased: a node lives on while someone holds its shared_ptr.
void Forget(const std::shared_ptr<MenuNode>& node) {
  for (auto& item : node->items)
    if (item.submenu) Forget(item.submenu);
  g_menus.erase(node->handle);
}

// By position, only this menu is looked at. By command, the search goes depth first through
// submenus, skipping separators and the entries that open submenus, and the first match wins. The
// pointer leads into the items vector, so an insertion can invalidate it.
MenuItem* ItemOf(MenuNode& node, UINT item, UINT flags) {
  if (flags & MF_BYPOSITION) return item < node.items.size() ? &node.items[item] : nullptr;
  for (auto& i : node.items) {
    if (!i.submenu && i.id == item && !(i.flags & MF_SEPARATOR)) return &i;
    if (i.submenu)
      if (MenuItem* found = ItemOf(*i.submenu, item, flags)) return found;
  }
  return nullptr;
}

// Only an enabled entry that still exists can be the answer.
std::optional<UINT> ValidChoice(MenuNode& node, std::optional<UINT> choice) {
  if (!choice) return choice;
  MenuItem* item = ItemOf(node, *choice, MF_BYCOMMAND);
  if (!item || (item->flags & (MF_GRAYED | MF_DISABLED))) return std::nullopt;
  return choice;
}

}  // namespace

std::shared_ptr<MenuNode> FindMenu(HMENU menu) {
  std::lock_guard lock(g_menuMutex);
  auto it = g_menus.find(menu);
  return it == g_menus.end() ? nullptr : it->second;
}

void MenuOpened(const MenuRequest& request) {
  testing::PopupMenuShown shown{request.at, {}};
  // Separators are recorded as empty strings so that indexes into texts match item positions.
  for (const auto& item : request.menu->items) shown.texts.push_back(item.flags & MF_SEPARATOR ? "" : item.text);
  {
    std::lock_guard lock(g_shownMutex);
    g_shown = std::move(shown);
  }
  ++g_openMenus;
}

void MenuClosed() {
  if (--g_openMenus > 0) return;
  std::lock_guard lock(g_shownMutex);
  g_shown.reset();
}

// Ends a menu that OpenPopupMenu left open. MenuClosed runs before the owner check, so the count
// drops even when the owner is gone. WM_COMMAND is posted ahead of WM_EXITMENULOOP, so the command
// comes first.
void FinishOpenMenu(const MenuRequest& request, std::optional<UINT> choice) {
  choice = ValidChoice(*request.menu, choice);
  MenuClosed();
  if (!IsWindow(request.owner)) return;
  if (choice) PostMessage(request.owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(*choice), 0), 0);
  PostMessage(request.owner, WM_EXITMENULOOP, TRUE, 0);
}

long LiveMenuCount() {
  std::lock_guard lock(g_menuMutex);
  return static_cast<long>(g_menus.size());
}

}  // namespace win::detail

namespace win {

using detail::FindMenu;
using detail::MenuItem;

HMENU CreatePopupMenu() { return detail::NewMenu(); }
HMENU CreateMenu() { return detail::NewMenu(); }

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, const char* text) {
  auto node = FindMenu(menu);
  if (!node) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem item;
  // MF_BYPOSITION says how to read the position argument and is no property of the item, so it is
  // not stored.
  item.flags = flags & ~MF_BYPOSITION;
  if (flags & MF_POPUP) {
    item.submenu = FindMenu(reinterpret_cast<HMENU>(idOrSubmenu));
    // A menu placed directly in itself would make Forget and ItemOf recurse without end.
    if (!item.submenu || item.submenu == node) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  } else {
    item.id = static_cast<UINT>(idOrSubmenu);
  }
  // For owner-drawn items the pointer is the caller's own data, kept as a number and never read as
  // a string.
  if (flags & MF_OWNERDRAW)
    item.itemData = reinterpret_cast<UINT_PTR>(text);
  else if (!(flags & MF_SEPARATOR) && text)
    item.text = text;
  std::lock_guard lock(detail::g_menuMutex);
  std::size_t at = node->items.size();
  // In a menu of 3 items, position 1 inserts before the second item and position 9 appends. By
  // command, position is an id looked up in this menu alone, and an unknown id appends.
  if (flags & MF_BYPOSITION) {
    if (position < at) at = position;
  } else if (position != 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < node->items.size(); ++i)
      if (!node->items[i].submenu && node->items[i].id == position) at = i;
  }
  node->items.insert(node->items.begin() + static_cast<std::ptrdiff_t>(at), item);
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, const char* text) {
  // The largest position by index is past the end of the list, so InsertMenu falls back to
  // appending.
  return InsertMenu(menu, 0xFFFFFFFFu, (flags & ~MF_BYPOSITION) | MF_BYPOSITION, idOrSubmenu, text);
}

BOOL DestroyMenu(HMENU menu) {
  auto node = FindMenu(menu);
  if (!node) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(detail::g_menuMutex);
  detail::Forget(node);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return FindMenu(menu) ? TRUE : FALSE; }

int GetMenuItemCount(HMENU menu) {
  auto node = FindMenu(menu);
  // -1 tells an unknown handle from an empty menu, which gives 0.
  return node ? static_cast<int>(node->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  auto node = FindMenu(menu);
  // The sign is tested before the cast, which would turn a negative position into a huge index.
  if (!node || position < 0 || static_cast<std::size_t>(position) >= node->items.size()) return 0xFFFFFFFFu;
  const auto& item = node->items[static_cast<std::size_t>(position)];
  return item.submenu ? 0xFFFFFFFFu : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  auto node = FindMenu(menu);
  if (!node || position < 0 || static_cast<std::size_t>(position) >= node->items.size()) return nullptr;
  const auto& item = node->items[static_cast<std::size_t>(position)];
  return item.submenu ? item.submenu->handle : nullptr;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  auto node = FindMenu(menu);
  MenuItem* i = node ? detail::ItemOf(*node, item, flags) : nullptr;
  if (!i) return 0xFFFFFFFFu;
  DWORD old = i->flags & MF_CHECKED;
  i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

// Returns the earlier grey and disabled bits. 0 means the item was enabled, so a missing item has
// to be -1.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  auto node = FindMenu(menu);
  MenuItem* i = node ? detail::ItemOf(*node, item, flags) : nullptr;
  if (!i) return -1;
  BOOL old = static_cast<BOOL>(i->flags & (MF_GRAYED | MF_DISABLED));
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

// Returns only after the driver has delivered a choice or none. With TPM_RETURNCMD the result is
// the chosen id, or 0 for none, and nothing is posted; otherwise it is TRUE even if nothing was
// chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  auto node = FindMenu(menu);
  if (!node || !IsWindow(owner)) {
    SetLastError(node ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  detail::WindowTable::Instance().Log("TrackPopupMenu");
  detail::MenuRequest request{node, POINT{x, y}, flags, owner};
  detail::MenuOpened(request);
  std::optional<UINT> choice = detail::ValidChoice(*node, detail::Driver().TrackMenu(request));
  detail::MenuClosed();
  if (flags & TPM_RETURNCMD) return choice ? static_cast<BOOL>(*choice) : 0;
  // The owner is checked again because it may have been destroyed while the menu was up.
  if (choice && !(flags & TPM_NONOTIFY) && IsWindow(owner))
    PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(*choice), 0), 0);
  return TRUE;
}

BOOL OpenPopupMenu(HMENU menu, UINT flags, int x, int y, int minWidth, HWND owner) {
  auto node = FindMenu(menu);
  if (!node || !IsWindow(owner)) {
    SetLastError(node ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  detail::WindowTable::Instance().Log("OpenPopupMenu");
  // The choice comes after this call has returned, so it cannot be the return value; both flags
  // are dropped and FinishOpenMenu posts it.
  const detail::MenuRequest request{node, POINT{x, y}, flags & ~(TPM_RETURNCMD | TPM_NONOTIFY), owner, minWidth};
  detail::MenuOpened(request);
  if (detail::Driver().OpenMenu(request)) return TRUE;
  // Undoes MenuOpened when the driver refuses; on success the menu stays counted until
  // FinishOpenMenu.
  detail::MenuClosed();
  return FALSE;
}

BOOL EndMenu() { return detail::Driver().EndOpenMenu() ? TRUE : FALSE; }

namespace testing {

bool PopupMenuOpen() { return detail::g_openMenus.load() > 0; }

std::optional<PopupMenuShown> ShownPopupMenu() {
  std::lock_guard lock(detail::g_shownMutex);
  return detail::g_shown;
}

}  // namespace testing

}  // namespace win
