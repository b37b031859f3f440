#pragma once
// Popup menus: a tree of items built with AppendMenu and shown by TrackPopupMenu. The
// driver finds the choice (headless: the test's chooser; X11: a real popup window); the
// chosen id reaches the owner as WM_COMMAND, id 0 included. An MF_OWNERDRAW item keeps
// the text argument as its item data, and its owner sizes it (WM_MEASUREITEM) and draws
// it (WM_DRAWITEM) whenever the menu is shown.
#include "win/api.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;

inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_TOPALIGN = 0x0000;
inline constexpr UINT TPM_VCENTERALIGN = 0x0010;
inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// Owner-drawn items.
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;

// lParam of WM_MEASUREITEM; the owner fills in the width and height.
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  UINT_PTR itemData;
};

// lParam of WM_DRAWITEM; the DC is the menu picture's, valid only during the message.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  UINT_PTR itemData;
};

HMENU CreatePopupMenu();
HMENU CreateMenu();
// With MF_POPUP, `idOrSubmenu` is the submenu's HMENU; the menu then owns it.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, const char* text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, const char* text);
// Destroys the menu and its submenus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // 0xFFFFFFFF for a submenu entry
HMENU GetSubMenu(HMENU menu, int position);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);

// Modal: while the menu is open, due timers and posted messages of the thread are
// dispatched. Without TPM_RETURNCMD a choice is posted as WM_COMMAND(MAKEWPARAM(id, 0), 0)
// to `owner` and the result is TRUE (also on cancel); with it the result is the id, 0
// on cancel.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);

// Sent (posted) to the owner when a menu of OpenPopupMenu has closed; wParam TRUE.
inline constexpr UINT WM_EXITMENULOOP = 0x0212;

// This layer's own: TrackPopupMenu without the modal loop, for code that must not hold its
// caller (a plug-in's editor idled by a host that idles other editors from the same
// thread). Opens the menu and returns at once; the menu stays open while the thread pumps
// its queue, where the driver reads its input. A choice is posted to `owner` as
// TrackPopupMenu posts it (never with TPM_RETURNCMD or TPM_NONOTIFY); then, chosen or
// not, WM_EXITMENULOOP. The menu is at least `minWidth` pixels wide. One menu is open at
// a time in a process: FALSE while another is.
BOOL OpenPopupMenu(HMENU menu, UINT flags, int x, int y, int minWidth, HWND owner);
// Closes the menu of OpenPopupMenu as cancelled; FALSE when none is open.
BOOL EndMenu();

}  // namespace win
