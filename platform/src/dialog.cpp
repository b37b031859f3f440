// Dialogs from text dialog resources (see win/dialog.h).
#include "win/dialog.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "win/error.h"
#include "win/message.h"
#include "win/resource.h"
#include "win/show_command.h"

namespace win {

namespace {

struct Item {
  std::string className;
  long id = 0;
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string text;
};

struct Template {
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
  std::vector<Item> items;
};

// Base 0 accepts decimal, hex and octal: "0x10" gives 16 and "010" gives 8. The whole word must be
// a number, so "12px" fails.
bool ReadNumber(std::istringstream& in, long& out) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  out = std::strtol(word.c_str(), &end, 0);
  return end && *end == '\0';
}

// The rest of the line after one blank.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  return rest.empty() ? rest : rest.substr(1);
}

// Expects one DIALOG line first and then any number of CONTROL lines. A second DIALOG, a CONTROL
// before the heading, an unknown keyword or a bad number fails the whole template, and so does
// text without a heading.
bool ParseTemplate(const char* bytes, std::size_t size, Template& out) {
  std::istringstream text(std::string(bytes, size));
  std::string line;
  bool headed = false;
  while (std::getline(text, line)) {
    // Resources with CRLF line ends leave a carriage return here, which would otherwise end up in
    // the title or text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string keyword;
    in >> keyword;
    long style = 0, x = 0, y = 0, cx = 0, cy = 0;
    if (keyword == "DIALOG" && !headed) {
      if (!ReadNumber(in, style) || !ReadNumber(in, x) || !ReadNumber(in, y) || !ReadNumber(in, cx) ||
          !ReadNumber(in, cy))
        return false;
      out.style = static_cast<DWORD>(style);
      out.x = static_cast<int>(x);
      out.y = static_cast<int>(y);
      out.cx = static_cast<int>(cx);
      out.cy = static_cast<int>(cy);
      out.title = Rest(in);
      headed = true;
    } else if (keyword == "CONTROL" && headed) {
      Item item;
      long id = 0;
      if (!(in >> item.className) || !ReadNumber(in, id) || !ReadNumber(in, style) || !ReadNumber(in, x) ||
          !ReadNumber(in, y) || !ReadNumber(in, cx) || !ReadNumber(in, cy))
        return false;
      item.id = id;
      item.style = static_cast<DWORD>(style);
      item.x = static_cast<int>(x);
      item.y = static_cast<int>(y);
      item.cx = static_cast<int>(cx);
      item.cy = static_cast<int>(cy);
      item.text = Rest(in);
      out.items.push_back(item);
    } else {
      return false;
    }
  }
  return headed;
}

}  // namespace

HWND CreateDialogParam(HINSTANCE instance, const char* name, HWND parent, DLGPROC proc, LPARAM init) {
  HRSRC found = FindResource(instance, name, RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  if (!loaded) return nullptr;
  Template dialog;
  // The whole template is parsed before a window is made, so a malformed one leaves no half-built
  // dialog behind.
  if (!ParseTemplate(static_cast<const char*>(LockResource(loaded)), SizeofResource(instance, found), dialog)) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  int x = dialog.x;
  int y = dialog.y;
  // Centring replaces the template's position: a dialog 400 wide on a screen 1920 wide gets x =
  // (1920 - 400) / 2 = 760.
  if (dialog.style & DS_CENTER) {
    x = (GetSystemMetrics(SM_CXSCREEN) - dialog.cx) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - dialog.cy) / 2;
  }
  // Shown only once it is complete.
  HWND hwnd = CreateWindowEx(0, "#32770", dialog.title.c_str(), dialog.style & ~WS_VISIBLE & ~WS_CHILD, x, y, dialog.cx,
                             dialog.cy, parent, nullptr, instance, nullptr);
  if (!hwnd) return nullptr;
  // DefDlgProc looks the procedure up in this slot, so it must be set before the controls are
  // created and WM_INITDIALOG is sent.
  SetWindowLongPtr(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HWND first = nullptr;
  for (const Item& item : dialog.items) {
    HWND control =
        CreateWindowEx(0, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, item.x, item.y, item.cx,
                       item.cy, hwnd, reinterpret_cast<HMENU>(static_cast<LONG_PTR>(item.id)), instance, nullptr);
    // A control that could not be created is null and is passed over, so this ends up as the first
    // one that exists.
    if (!first) first = control;
  }
  SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init);
  // The procedure may have destroyed the dialog while handling WM_INITDIALOG; the handle must not
  // be used or returned then.
  if (!IsWindow(hwnd)) return nullptr;
  // WS_VISIBLE was masked out at creation, so the template's wish is honoured here, after the
  // controls and the procedure's setup.
  if (dialog.style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

// Searches direct children in sibling order and returns the first match; controls nested inside
// another control are not found.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongPtr(child, GWLP_ID) == id) return child;
  return nullptr;
}

}  // namespace win
