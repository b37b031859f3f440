/*
 * Measures a menu's items, paints them into a memory bitmap and copies out the pixels along with
 * each item's rectangle. The first pass fixes columns, widths and heights, and the second paints
 * from those same numbers, so the two must agree on which items are owner-drawn. Owner-drawn items
 * are sent to the owner synchronously, so its window procedure runs in the middle of both passes.
 */
#include "menu_render.h"

#include <algorithm>

#include "gdi_objects.h"
#include "win/menu.h"
#include "win/window.h"
#include "win/testing/headless.h"

namespace win::detail {

namespace {
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 8;
// Margin on each side of a text; the left one holds the check mark and the right one the submenu
// arrow.
constexpr int kSide = 20;
}  // namespace

MenuPicture RenderMenu(const std::vector<headless::MenuItemShown>& items, int highlighted, HWND owner, int minWidth) {
  MenuPicture pic;
  // A destroyed owner counts as none, which sends its items down the ordinary text path.
  if (owner && !IsWindow(owner)) owner = nullptr;
  auto ownerDrawn = [&](const headless::MenuItemShown& item) {
    return owner && (item.flags & MF_OWNERDRAW) && !(item.flags & MF_SEPARATOR);
  };
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // A negative height asks for 12 px characters, not a 12 px line cell.
  HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  // Columns: widths from the widest text, heights from the items.
  std::vector<int> columnWidths{0};
  std::vector<int> columnOf;
  std::vector<int> heights;
  int y = 2, maxY = 2;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A break on the very first item is ignored, since column 0 already exists and would stay
    // empty.
    if ((items[i].flags & (MF_MENUBARBREAK | MF_MENUBREAK)) && i > 0) {
      columnWidths.push_back(0);
      y = 2;
    }
    columnOf.push_back(static_cast<int>(columnWidths.size()) - 1);
    int itemHeight = (items[i].flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    if (ownerDrawn(items[i])) {
      // Width and height start at 0 and stay so if the owner does not fill them in.
      MEASUREITEMSTRUCT measure{ODT_MENU, 0, items[i].id, 0, 0, items[i].itemData};
      SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
      itemHeight = static_cast<int>(measure.itemHeight);
      columnWidths.back() = std::max<int>(columnWidths.back(), static_cast<int>(measure.itemWidth));
    } else {
      SIZE size{0, 0};
      GetTextExtentPoint32(dc, items[i].text.c_str(), static_cast<int>(items[i].text.size()), &size);
      columnWidths.back() = std::max<int>(columnWidths.back(), size.cx + 2 * kSide);
    }
    heights.push_back(itemHeight);
    y += itemHeight;
    maxY = std::max(maxY, y);
  }
  // A menu as narrow as its texts but never narrower than the box it opens from: the
  // last column takes what is missing.
  int width = 4;
  for (int w : columnWidths) width += std::max(w, 60);
  // Columns of 90 and 40 give 4 + 90 + 60 = 154. For a minWidth of 200 the last column becomes 60
  // + 200 - 154 = 106, and the total 4 + 90 + 106 = 200.
  if (width < minWidth) columnWidths.back() = std::max(columnWidths.back(), 60) + minWidth - width;
  width = 4;
  std::vector<int> columnX;
  for (int w : columnWidths) {
    columnX.push_back(width - 2);
    width += std::max(w, 60);
  }
  pic.width = width;
  pic.height = maxY + 2;
  // Made from the screen's DC: a new memory DC holds a monochrome 1x1 bitmap, and a bitmap
  // compatible with that would have no colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, pic.width, pic.height);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, pic.width, pic.height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  FrameRect(dc, &all, GetSysColorBrush(COLOR_BTNSHADOW));
  SetBkMode(dc, TRANSPARENT);
  y = 2;
  int column = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (columnOf[i] != column) {
      column = columnOf[i];
      y = 2;
    }
    int x = columnX[static_cast<std::size_t>(column)] + 2;
    int colW = std::max(columnWidths[static_cast<std::size_t>(column)], 60);
    const auto& item = items[i];
    int h = heights[i];
    RECT r{x, y, x + colW, y + h};
    // Separators get a rectangle too, so indexes into pic.items match items.
    pic.items.push_back(r);
    if (ownerDrawn(item)) {
      UINT state = 0;
      if (static_cast<int>(i) == highlighted) state |= ODS_SELECTED;
      if (item.flags & MF_GRAYED) state |= ODS_GRAYED;
      if (item.flags & MF_DISABLED) state |= ODS_DISABLED;
      if (item.flags & MF_CHECKED) state |= ODS_CHECKED;
      DRAWITEMSTRUCT draw{ODT_MENU, 0, item.id, ODA_DRAWENTIRE, state, nullptr, dc, r, item.itemData};
      SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    } else if (item.flags & MF_SEPARATOR) {
      RECT line{x + 2, y + h / 2, x + colW - 2, y + h / 2 + 1};
      FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      bool selectable = !(item.flags & (MF_GRAYED | MF_DISABLED));
      // Grey and disabled entries do not light up even when highlighted names them, and the
      // default of -1 matches no item.
      bool lit = static_cast<int>(i) == highlighted && selectable;
      if (lit) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      // MF_DISABLED alone keeps the normal text colour; only MF_GRAYED changes it.
      COLORREF colour = (item.flags & MF_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
                        : lit                    ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                 : GetSysColor(COLOR_MENUTEXT);
      SetTextColor(dc, colour);
      RECT text{x + kSide, y, x + colW - kSide, y + h};
      DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
               DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
      HBRUSH mark = CreateSolidBrush(colour);
      if (item.flags & MF_CHECKED) {
        RECT box{x + 6, y + 7, x + 12, y + 13};
        FillRect(dc, &box, mark);
      }
      if (!item.submenu.empty()) {
        POINT arrow[3] = {{x + colW - 12, y + 6}, {x + colW - 12, y + 14}, {x + colW - 8, y + 10}};
        HGDIOBJ oldBrush = SelectObject(dc, mark);
        // Without a pen, Polygon fills the arrow and draws no outline around it.
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Polygon(dc, arrow, 3);
        // The brush must be out of the DC before DeleteObject below, as GDI objects are not to be
        // deleted while selected.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
      }
      DeleteObject(mark);
    }
    y += h;
  }
  // New pixels are zero, so any part the view does not cover stays black.
  pic.pixels.resize(static_cast<std::size_t>(pic.width) * pic.height);
  if (auto d = gdi::LookupDc(dc)) {
    gdi::PixelView v = d->Target();
    for (int py = 0; py < pic.height && py < v.height; ++py)
      for (int px = 0; px < pic.width && px < v.width; ++px)
        pic.pixels[static_cast<std::size_t>(py) * pic.width + px] = v.Read(px, py);
  }
  // The original objects go back first so that the bitmap and font are free to be deleted.
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldFont);
  DeleteObject(bitmap);
  DeleteObject(font);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pic;
}

}  // namespace win::detail
