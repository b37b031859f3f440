// Window rectangles, coordinates, placement and showing.
#include <algorithm>

#include "window_driver.h"
#include "window_table.h"
#include "win/error.h"

namespace win {

using detail::Window;
using detail::WindowTable;

// A top-level's rectangle is already in screen coordinates. A child's is relative to its parent,
// so its size is added to its origin on the screen.
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w || !rect) return FALSE;
  if (w->TopLevel()) {
    *rect = w->rect;
    return TRUE;
  }
  POINT o = detail::ClientOrigin(*w);
  *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, detail::ClientWidth(*w), detail::ClientHeight(*w)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w || !point) return FALSE;
  POINT o = detail::ClientOrigin(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w || !point) return FALSE;
  POINT o = detail::ClientOrigin(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// Null and the desktop both stand for the screen, with origin (0, 0). From a window at (100, 50)
// to one at (30, 20) the shift is (70, 30), so the point (5, 5) becomes (75, 35).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  auto& table = WindowTable::Instance();
  POINT a{0, 0}, b{0, 0};
  if (from && from != GetDesktopWindow()) {
    auto w = table.Find(from);
    if (!w) return 0;
    a = detail::ClientOrigin(*w);
  }
  if (to && to != GetDesktopWindow()) {
    auto w = table.Find(to);
    if (!w) return 0;
    b = detail::ClientOrigin(*w);
  }
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // A result of 0 can also mean that the two origins coincide, so the last error is cleared on
  // success.
  SetLastError(0);
  // The vertical shift goes in the high word and the horizontal in the low one. The masks keep a
  // negative dx from spilling over: -1 becomes 0xFFFF.
  return static_cast<int>((static_cast<unsigned>(dy & 0xFFFF) << 16) | static_cast<unsigned>(dx & 0xFFFF));
}

namespace {

// Reads the rectangle as it stands, so it has to run before the caller stores a new one.
void InvalidateUnder(const std::shared_ptr<Window>& w) {
  // What the window covered in its parent shows the parent again.
  if (auto parent = detail::ParentOf(*w)) {
    RECT r = w->rect;
    InvalidateRect(parent->handle, &r, TRUE);
  }
}

}  // namespace

// Works out the new rectangle, stores it, and then tells the surface, the driver and the window,
// in that order, so handlers see the final geometry. Messages go out only for what really changed.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  auto& table = WindowTable::Instance();
  auto w = table.Find(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    // The far edges move first, while r.left and r.top still hold the old place: 10 to 60 moved to
    // x = 30 gives a right edge of 80 and then a left edge of 30.
    r.right += x - r.left;
    r.bottom += y - r.top;
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, width);
    r.bottom = r.top + std::max(0, height);
  }
  bool moved = r.left != old.left || r.top != old.top;
  bool sized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
  if (moved || sized) InvalidateUnder(w);
  w->rect = r;
  // The children list runs from back to front: HWND_BOTTOM puts the window at its start, and
  // ChildWindowFromPoint searches from its end. Top-level windows have no place in such a list and
  // are left out.
  if (!(flags & SWP_NOZORDER) && !w->TopLevel()) {
    std::lock_guard lock(table.Mutex());
    if (auto parent = detail::ParentOf(*w)) {
      auto& sib = parent->children;
      std::erase(sib, hwnd);
      if (insertAfter == HWND_BOTTOM)
        sib.insert(sib.begin(), hwnd);
      else
        sib.push_back(hwnd);
    }
  }
  // The surface gets its new size before any showing or WM_SIZE, so painting from there on has the
  // right area.
  if (sized) {
    detail::ResizeWindowSurface(*w);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (moved || sized) {
    if (w->TopLevel())
      detail::Driver().TopLevelChanged(*w);
    else
      detail::Driver().ChildChanged(*w);
  }
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKEPOINTLPARAM(r.left, r.top));
  if (sized) {
    // WM_SIZE carries the client size, width in the low word and height in the high one.
    SendMessage(hwnd, WM_SIZE, 0,
                MAKELPARAM(static_cast<WORD>(detail::ClientWidth(*w)), static_cast<WORD>(detail::ClientHeight(*w))));
  }
  if (!w->TopLevel() && (moved || sized)) detail::PresentWindow(w);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  BOOL ok = SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
  return ok;
}

// The zeros are not used, as the flags keep place and size; only the order changes.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Every command but SW_HIDE shows the window. Returns whether it was visible before, and does
// nothing more when that state already matches.
BOOL ShowWindow(HWND hwnd, int command) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return FALSE;
  BOOL wasVisible = w->visible ? TRUE : FALSE;
  bool show = command != SW_HIDE;
  if (show == w->visible) return wasVisible;
  // The parent has to repaint the area that the hidden window gives up.
  if (!show) InvalidateUnder(w);
  w->visible = show;
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  if (show) InvalidateRect(hwnd, nullptr, TRUE);  // a window shown for the first time paints
  if (w->TopLevel()) {
    detail::Driver().TopLevelChanged(*w);
    // The first top-level shown becomes active only if no window is; an active one is not
    // displaced.
    if (show && !WindowTable::Instance().active) WindowTable::Instance().active = hwnd;
  } else {
    detail::Driver().ChildChanged(*w);
    detail::PresentWindow(w);
  }
  return wasVisible;
}

HWND WindowFromPoint(POINT point) {
  auto w = detail::WindowAt(point);
  return w ? w->handle : nullptr;
}

// Looks at direct children only, front to back, and hidden ones count too. A point outside the
// client area gives null; one inside that hits no child gives the parent itself.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
  auto& table = WindowTable::Instance();
  auto p = table.Find(parent);
  if (!p) return nullptr;
  if (clientPoint.x < 0 || clientPoint.y < 0 || clientPoint.x >= detail::ClientWidth(*p) ||
      clientPoint.y >= detail::ClientHeight(*p))
    return nullptr;
  for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) {
    auto c = table.Find(*it, true);
    if (!c) continue;
    const RECT& r = c->rect;
    // The right and bottom edges are outside, so children side by side never share a point.
    if (clientPoint.x >= r.left && clientPoint.x < r.right && clientPoint.y >= r.top && clientPoint.y < r.bottom)
      return c->handle;
  }
  return parent;
}

}  // namespace win
