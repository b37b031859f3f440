// Icons: a colour bitmap of the size asked for, kept in a table of live icons.
#include "win/icon.h"

#include <mutex>
#include <set>

#include "win/error.h"
#include "win/resource.h"

namespace win {

namespace {

struct Icon {
  HBITMAP colour = nullptr;
};

struct Icons {
  std::mutex mutex;
  // An HICON is the address of an Icon in this set; a handle that is not in it is refused.
  std::set<Icon*> live;
};

Icons& TheIcons() {
  static Icons* icons = new Icons();  // icons may be destroyed while the process ends
  return *icons;
}

SIZE BitmapSize(HBITMAP bitmap) {
  // Zeroed first, so the size is 0 x 0 if GetObject fills nothing in.
  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  return {info.bmWidth, info.bmHeight};
}

// A new bitmap of width x height holding `source` scaled (nearest neighbour).
HBITMAP ScaledCopy(HBITMAP source, int width, int height) {
  const SIZE size = BitmapSize(source);
  HBITMAP copy = CreateCompatibleBitmap(nullptr, width, height);
  if (!copy) return nullptr;
  HDC from = CreateCompatibleDC(nullptr);
  HDC to = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFrom = SelectObject(from, source);
  HGDIOBJ oldTo = SelectObject(to, copy);
  StretchBlt(to, 0, 0, width, height, from, 0, 0, size.cx, size.cy, SRCCOPY);
  // Both bitmaps must leave their contexts before these are deleted; the copy is then free for the
  // caller to select or delete.
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  return copy;
}

// The address is only looked up, not dereferenced, so a stale handle gives null.
Icon* Live(HICON handle) {
  auto* icon = reinterpret_cast<Icon*>(handle);
  Icons& icons = TheIcons();
  std::lock_guard lock(icons.mutex);
  return icons.live.count(icon) ? icon : nullptr;
}

// Decodes the resource, scales it to the wanted size and enters the result in the live set.
HANDLE LoadIconImage(HINSTANCE instance, const char* name, int cx, int cy) {
  HRSRC found = FindResource(instance, name, RT_ICON);
  HGLOBAL loaded = found ? LoadResource(instance, found) : nullptr;
  if (!loaded) return nullptr;
  HBITMAP picture = DecodeBitmap(LockResource(loaded), SizeofResource(instance, found));
  if (!picture) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  const SIZE size = BitmapSize(picture);
  // Each side falls back separately: a 32 x 32 picture with cx 16 and cy 0 becomes 16 x 32.
  HBITMAP colour = ScaledCopy(picture, cx > 0 ? cx : size.cx, cy > 0 ? cy : size.cy);
  // Only the scaled copy is kept, so the decoded picture is deleted whether or not scaling worked.
  DeleteObject(picture);
  if (!colour) return nullptr;
  auto* icon = new Icon{colour};
  Icons& icons = TheIcons();
  std::lock_guard lock(icons.mutex);
  icons.live.insert(icon);
  return icon;
}

}  // namespace

HANDLE LoadImage(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT) {
  switch (type) {
    case IMAGE_ICON:
      return LoadIconImage(instance, name, cx, cy);
    case IMAGE_BITMAP:
      return LoadBitmap(instance, name);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

BOOL DestroyIcon(HICON handle) {
  auto* icon = reinterpret_cast<Icon*>(handle);
  {
    Icons& icons = TheIcons();
    std::lock_guard lock(icons.mutex);
    // Erasing under the lock claims the icon: if two threads destroy the same handle, one gets
    // past this point and the other gets the error.
    if (!icons.live.erase(icon)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  DeleteObject(icon->colour);
  delete icon;
  return TRUE;
}

// Reports the centre as the hot spot, 16, 16 for a 32 x 32 icon, and no mask. The colour bitmap is
// a new copy that the caller must delete; the icon keeps its own.
BOOL GetIconInfo(HICON handle, ICONINFO* info) {
  Icon* icon = Live(handle);
  if (!icon || !info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const SIZE size = BitmapSize(icon->colour);
  *info = ICONINFO{TRUE, static_cast<DWORD>(size.cx / 2), static_cast<DWORD>(size.cy / 2), nullptr,
                   ScaledCopy(icon->colour, size.cx, size.cy)};
  return TRUE;
}

}  // namespace win
