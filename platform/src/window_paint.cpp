// The paint cycle: update regions, BeginPaint/EndPaint, window contexts, and the
// composition of a window with its visible descendants.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "gdi_objects.h"
#include "message_hooks.h"
#include "window_driver.h"
#include "window_paint.h"
#include "window_table.h"
#include "win/error.h"

namespace win::detail {

namespace {

std::mutex g_dcMutex;
// ReleaseDC accepts a window context only while it is listed here.
std::map<HDC, HWND> g_windowDcs;  // contexts handed out by GetDC and BeginPaint

RECT ClientBounds(const Window& w) { return RECT{0, 0, ClientWidth(w), ClientHeight(w)}; }

// Blends `w` at (ox, oy) of `out` (outW wide), writing only inside `clip`.
void Blend(const Window& w, std::vector<std::uint32_t>& out, int outW, RECT clip, int ox, int oy) {
  // A window without a surface adds no pixels of its own, but its children are still blended.
  if (w.surface) {
    // Cairo may hold back drawing; the flush makes the pixel data current before it is read
    // directly.
    cairo_surface_flush(w.surface);
    const unsigned char* data = cairo_image_surface_get_data(w.surface);
    int stride = cairo_image_surface_get_stride(w.surface);
    int sw = cairo_image_surface_get_width(w.surface), sh = cairo_image_surface_get_height(w.surface);
    // Source columns that land inside the clip. With ox 30, a clip from 20 to 50 and a surface 100
    // wide, x runs from 0 to 19 and fills output columns 30 to 49.
    const int x0 = std::max<int>(0, clip.left - ox), x1 = std::min<int>(sw, clip.right - ox);
    for (int y = std::max<int>(0, clip.top - oy); y < sh && y + oy < clip.bottom; ++y) {
      auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      const std::size_t at = static_cast<std::size_t>(y + oy) * outW;
      for (int x = x0; x < x1; ++x) out[at + static_cast<std::size_t>(x + ox)] = row[x] & 0xFFFFFFu;
    }
  }
  auto& table = WindowTable::Instance();
  // Children are stored bottom first, so a higher sibling overwrites a lower one where they
  // overlap.
  for (HWND c : w.children) {
    auto child = table.Find(c, true);
    if (!child || !child->visible) continue;
    RECT in = NonClientInsets(*child);
    Blend(*child, out, outW, clip, ox + child->rect.left + in.left, oy + child->rect.top + in.top);
  }
}

}  // namespace

// A class background may be a system colour index plus one instead of a brush handle. A value of 6
// selects system colour 5; 0 stays a null brush, meaning no background.
HBRUSH ClassBrush(const Window& w) {
  HBRUSH b = w.cls->background;
  auto value = reinterpret_cast<std::uintptr_t>(b);
  if (value != 0 && value <= 64) return GetSysColorBrush(static_cast<int>(value - 1));
  return b;
}

std::vector<std::uint32_t> Compose(const Window& w, int* width, int* height) {
  int cw = ClientWidth(w), ch = ClientHeight(w);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(cw) * ch, 0);
  ComposeArea(w, RECT{0, 0, cw, ch}, out);
  *width = cw;
  *height = ch;
  return out;
}

void ComposeArea(const Window& w, RECT area, std::vector<std::uint32_t>& out) {
  const int cw = ClientWidth(w), ch = ClientHeight(w);
  // Blend indexes `out` by the client size without further checks, so a smaller buffer is left
  // untouched.
  if (out.size() < static_cast<std::size_t>(cw) * ch) return;
  RECT bounds{0, 0, cw, ch}, clip;
  if (!IntersectRect(&clip, &area, &bounds)) return;
  // Clears the area first, so that places no surface covers come out as 0 instead of keeping
  // pixels of an earlier picture.
  for (LONG y = clip.top; y < clip.bottom; ++y)
    std::fill_n(out.begin() + y * cw + clip.left, clip.right - clip.left, 0u);
  std::lock_guard lock(WindowTable::Instance().Mutex());
  Blend(w, out, cw, clip, 0, 0);
}

// Accepts null, which lets ReleaseDC pass on the result of a failed lookup. Nothing is presented
// while the top-level is hidden.
void PresentWindow(const std::shared_ptr<Window>& w, bool whole) {
  if (!w) return;
  auto root = RootOf(w);
  if (!root || !root->visible) return;
  if (whole || root == w) {
    Driver().Present(root, nullptr);
    return;
  }
  // Only what the window covers in its top-level can have changed.
  const POINT o = ClientOrigin(*w), base = ClientOrigin(*root);
  // Converts to the client coordinates of the top-level. With client origins (130,150) and
  // (100,100) and a size of 40 by 20, the area is (30,50)-(70,70).
  const RECT area{o.x - base.x, o.y - base.y, o.x - base.x + ClientWidth(*w), o.y - base.y + ClientHeight(*w)};
  Driver().Present(root, &area);
}

// A rectangle wholly outside the client area changes nothing and wakes nobody. The erase request
// only accumulates: a later call with `erase` false does not cancel an earlier one. The wake lets
// the owning thread find the paint through TakePaint.
void AddUpdate(Window& w, RECT r, bool erase) {
  RECT bounds = ClientBounds(w), clipped;
  if (!IntersectRect(&clipped, &r, &bounds)) return;
  w.update = gdi::CombineRects(w.update, {clipped}, RGN_OR);
  if (erase) w.erasePending = true;
  WakeThread(w.thread);
}

}  // namespace win::detail

namespace win {

using detail::Window;
using detail::WindowTable;

// A null window invalidates the whole client area of every listed window, and `rect` is then
// ignored.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  auto& table = WindowTable::Instance();
  if (hwnd == nullptr) {
    for (auto& w : table.All()) detail::AddUpdate(*w, detail::ClientBounds(*w), erase != FALSE);
    return TRUE;
  }
  auto w = table.Find(hwnd);
  if (!w) return FALSE;
  std::lock_guard lock(table.Mutex());
  detail::AddUpdate(*w, rect ? *rect : detail::ClientBounds(*w), erase != FALSE);
  return TRUE;
}

// A null region stands for the whole client area. Otherwise each rectangle is added in turn, so an
// empty region adds nothing and returns TRUE without looking at the window.
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  auto r = gdi::LookupAs<gdi::Region>(region, gdi::ObjectKind::Region);
  if (!r) return FALSE;
  for (const RECT& rect : r->rects)
    if (!InvalidateRect(hwnd, &rect, erase)) return FALSE;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto& table = WindowTable::Instance();
  auto w = table.Find(hwnd);
  if (!w) return FALSE;
  std::lock_guard lock(table.Mutex());
  if (!rect) {
    w->update.clear();
    w->erasePending = false;
  } else {
    // A partial validation leaves erasePending set, since the remaining area may still need its
    // background.
    w->update = gdi::CombineRects(w->update, {*rect}, RGN_DIFF);
  }
  return TRUE;
}

// Reports the bounding box without consuming the region, so a paint is still due afterwards. The
// box is taken before the erase message, whose handler could change the region.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  auto& table = WindowTable::Instance();
  auto w = table.Find(hwnd);
  if (!w) return FALSE;
  RECT box{0, 0, 0, 0};
  {
    std::lock_guard lock(table.Mutex());
    if (!w->update.empty()) box = gdi::BoundingBox(w->update);
  }
  if (rect) *rect = box;
  if (erase && w->erasePending && !w->update.empty()) {
    HDC dc = GetDC(hwnd);
    // Cleared before sending, so that the next BeginPaint does not erase the same background
    // again.
    w->erasePending = false;
    SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(hwnd, dc);
  }
  return IsRectEmpty(&box) ? FALSE : TRUE;
}

// Takes over the update region, returns a context clipped to it, and erases the background if that
// was asked for. EndPaint must follow to release the context and present the result.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  auto& table = WindowTable::Instance();
  auto w = table.Find(hwnd);
  if (!w || !paint) return nullptr;
  std::vector<RECT> update;
  bool erase;
  {
    std::lock_guard lock(table.Mutex());
    // Region and erase flag are taken in one locked step. Anything invalidated during painting
    // goes into the now empty region and leads to another paint.
    update.swap(w->update);
    erase = w->erasePending;
    w->erasePending = false;
  }
  HDC dc = gdi::CreateSurfaceDC(w->surface);
  if (!dc) return nullptr;
  {
    std::lock_guard lock(detail::g_dcMutex);
    detail::g_windowDcs[dc] = hwnd;
  }
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  // Writes the rectangles straight into the region object. With no update area the clip is empty
  // and drawing has no effect.
  if (auto region = gdi::LookupAs<gdi::Region>(clip, gdi::ObjectKind::Region)) region->rects = update;
  SelectClipRgn(dc, clip);
  DeleteObject(clip);
  std::memset(paint, 0, sizeof(*paint));
  paint->hdc = dc;
  paint->rcPaint = update.empty() ? RECT{0, 0, 0, 0} : gdi::BoundingBox(update);
  paint->fErase = erase ? TRUE : FALSE;
  // Runs after the clip is selected, so the erase touches only the update area. A nonzero answer
  // means the background is done and turns fErase to FALSE.
  if (erase && !update.empty())
    paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  return ReleaseDC(hwnd, paint->hdc) ? TRUE : FALSE;
}

HDC GetDC(HWND hwnd) {
  // This display context is not entered in g_windowDcs, so it must be released with a null window
  // as well.
  if (hwnd == nullptr) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return nullptr;
  HDC dc = gdi::CreateSurfaceDC(w->surface);
  if (dc) {
    std::lock_guard lock(detail::g_dcMutex);
    detail::g_windowDcs[dc] = hwnd;
  }
  return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
  if (hwnd == nullptr) {
    auto d = gdi::LookupDc(dc);
    if (!d || d->type != gdi::DcType::Display) return 0;
    DeleteDC(dc);
    return 1;
  }
  {
    std::lock_guard lock(detail::g_dcMutex);
    auto it = detail::g_windowDcs.find(dc);
    if (it == detail::g_windowDcs.end()) return 0;
    // The entry goes before the context is deleted, so releasing the same context twice returns 0
    // the second time.
    detail::g_windowDcs.erase(it);
  }
  DeleteDC(dc);
  // Drawing becomes visible here. The lookup is quiet because the window may have been destroyed
  // while its context was out.
  detail::PresentWindow(WindowTable::Instance().Find(hwnd, true), false);
  return 1;
}

// Sends WM_PAINT at once instead of leaving it to message retrieval. An empty update region or a
// hidden ancestor means no message, yet the call still returns TRUE.
BOOL UpdateWindow(HWND hwnd) {
  auto w = WindowTable::Instance().Find(hwnd);
  if (!w) return FALSE;
  if (!w->update.empty() && detail::IsVisibleChain(*w)) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

// The flags are applied in a fixed order: invalidate, internal paint, validate, update. The
// immediate paint comes last so that it sees the outcome of the others. A region takes precedence
// over `rect` when invalidating.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  if (flags & RDW_INVALIDATE) {
    if (region ? !InvalidateRgn(hwnd, region, (flags & RDW_ERASE) != 0)
               : !InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0))
      return FALSE;
  }
  if (flags & RDW_INTERNALPAINT) {
    // A paint message without an invalid area: an empty update rectangle.
    auto w = WindowTable::Instance().Find(hwnd);
    if (!w) return FALSE;
    // The entry makes the list non-empty, which is what TakePaint and UpdateWindow test, while
    // covering no pixels.
    if (w->update.empty()) w->update.push_back(RECT{0, 0, 0, 0});
    detail::WakeThread(w->thread);
  }
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}

}  // namespace win
