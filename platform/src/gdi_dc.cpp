// Device contexts: creation, selected objects, saved states, modes and clipping.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "gdi_objects.h"
#include "win/error.h"

namespace win::gdi {

namespace {

// The 1 x 1 monochrome bitmap every new memory context starts with.
HGDIOBJ StockMonoBitmap() {
  // Registered once, on first use, and shared by all memory contexts. The stock flag makes
  // SetBitmapOwner skip it, so no single context can claim it.
  static HGDIOBJ bitmap = [] {
    auto b = std::make_shared<Bitmap>(1, 1, true);
    b->stock = true;
    return Register(std::move(b));
  }();
  return bitmap;
}

// Each state, current or saved, holds one use of each of its objects. Every copy of a state
// therefore needs a UseState, and every discarded one an UnuseState.
void UseState(const DcState& s) {
  for (HGDIOBJ o : {s.pen, s.brush, s.font, s.bitmap}) Use(o);
}

void UnuseState(const DcState& s) {
  for (HGDIOBJ o : {s.pen, s.brush, s.font, s.bitmap}) Unuse(o);
}

// selectedIn names the one context a bitmap is selected into; SelectObject and RestoreDC check it
// before taking a bitmap.
void SetBitmapOwner(HGDIOBJ bitmap, HDC owner) {
  if (auto b = LookupAs<Bitmap>(bitmap, ObjectKind::Bitmap); b && !b->stock) b->selectedIn = owner;
}

HDC NewDc(DcType type, cairo_surface_t* surface) {
  auto dc = std::make_shared<Dc>(type);
  dc->state.pen = GetStockObject(BLACK_PEN);
  dc->state.brush = GetStockObject(WHITE_BRUSH);
  dc->state.font = GetStockObject(SYSTEM_FONT);
  if (type == DcType::Memory) dc->state.bitmap = StockMonoBitmap();
  // The context holds its own reference, dropped in the destructor, so the caller may release the
  // surface first.
  if (surface) dc->surface = cairo_surface_reference(surface);
  UseState(dc->state);
  // The handle exists only after Register, which takes the shared pointer away, so a raw pointer
  // is kept to fill in self.
  auto* raw = dc.get();
  HDC handle = reinterpret_cast<HDC>(Register(std::move(dc)));
  raw->self = handle;
  return handle;
}

}  // namespace

// Gives back the uses of the current state and of each state still saved, and frees the bitmap to
// be selected into another context.
Dc::~Dc() {
  UnuseState(state);
  SetBitmapOwner(state.bitmap, nullptr);
  for (const DcState& s : saved) UnuseState(s);
  if (surface) cairo_surface_destroy(surface);
}

PixelView Dc::Target() const {
  switch (type) {
    case DcType::Memory:
      if (auto b = LookupAs<Bitmap>(state.bitmap, ObjectKind::Bitmap)) return b->View();
      return {};
    case DcType::Surface: {
      PixelView v;
      // Cairo may still hold pending drawing; it must reach memory before the pixels are accessed
      // directly.
      cairo_surface_flush(surface);
      v.top = cairo_image_surface_get_data(surface);
      v.stride = cairo_image_surface_get_stride(surface);
      v.width = cairo_image_surface_get_width(surface);
      v.height = cairo_image_surface_get_height(surface);
      return v;
    }
    case DcType::Display:
      return {};
  }
  return {};
}

bool Dc::MonoCompatible() const {
  if (type != DcType::Memory) return false;
  auto b = LookupAs<Bitmap>(state.bitmap, ObjectKind::Bitmap);
  // A memory context whose bitmap can no longer be found counts as monochrome.
  return !b || b->mono;
}

HDC CreateSurfaceDC(cairo_surface_t* surface) {
  // The pixels are reached directly as 32-bit words, so only image surfaces in the two formats
  // with that layout are accepted.
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
  cairo_format_t f = cairo_image_surface_get_format(surface);
  if (f != CAIRO_FORMAT_RGB24 && f != CAIRO_FORMAT_ARGB32) return nullptr;
  return NewDc(DcType::Surface, surface);
}

}  // namespace win::gdi

namespace win {

using namespace gdi;

HDC CreateCompatibleDC(HDC dc) {
  // A null reference context is fine, but a stale one is refused. The argument is only checked;
  // the new context inherits nothing from it.
  if (dc && !LookupDc(dc)) return nullptr;
  return NewDc(DcType::Memory, nullptr);
}

HDC CreateDC(const char* driver, const char*, const char*, const void*) {
  // Only the driver name counts, in any letter case; the other arguments are ignored.
  if (!driver || strcasecmp(driver, "DISPLAY") != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewDc(DcType::Display, nullptr);
}

BOOL DeleteDC(HDC dc) {
  if (!LookupDc(dc)) return FALSE;
  Unregister(dc);
  return TRUE;
}

// The object's kind picks the slot, and the handle that was there is returned so that the caller
// can put it back later. Regions are the exception: they go through SelectClipRgn and are copied.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  auto d = LookupDc(dc);
  if (!d) return nullptr;
  auto o = Lookup(object);
  if (!o) {
    Lookup(object, ObjectKind::Pen);  // counts the stale handle
    return nullptr;
  }
  HGDIOBJ* slot = nullptr;
  switch (o->Kind()) {
    case ObjectKind::Pen:
      slot = &d->state.pen;
      break;
    case ObjectKind::Brush:
      slot = &d->state.brush;
      break;
    case ObjectKind::Font:
      slot = &d->state.font;
      break;
    case ObjectKind::Region:
      // Selecting a region sets the clip and answers the region's complexity.
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(SelectClipRgn(dc, object)));
    case ObjectKind::Bitmap: {
      // Surface and display contexts have a fixed target, so only memory contexts take bitmaps.
      if (d->type != DcType::Memory) return nullptr;
      auto& b = static_cast<Bitmap&>(*o);
      // A bitmap can be in one context at a time; choosing it again in the same context is
      // allowed.
      if (b.selectedIn && b.selectedIn != dc) return nullptr;
      slot = &d->state.bitmap;
      break;
    }
    default:
      return nullptr;
  }
  HGDIOBJ previous = *slot;
  // Reselecting the current object must leave the use counts and the bitmap owner alone.
  if (previous == object) return previous;
  Use(object);
  Unuse(previous);
  *slot = object;
  if (o->Kind() == ObjectKind::Bitmap) {
    // Ownership follows the selection: the old bitmap becomes free for other contexts and the new
    // one is claimed by this one.
    SetBitmapOwner(previous, nullptr);
    SetBitmapOwner(object, dc);
  }
  return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  auto d = LookupDc(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN:
      return d->state.pen;
    case OBJ_BRUSH:
      return d->state.brush;
    case OBJ_FONT:
      return d->state.font;
    case OBJ_BITMAP:
      return d->state.bitmap;
    default:
      return nullptr;
  }
}

int SaveDC(HDC dc) {
  auto d = LookupDc(dc);
  if (!d) return 0;
  // The saved copy needs uses of its own, since the current state keeps its uses and may swap
  // objects later. The returned level starts at 1 and is what RestoreDC accepts.
  UseState(d->state);
  d->saved.push_back(d->state);
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int which) {
  auto d = LookupDc(dc);
  if (!d) return FALSE;
  int count = static_cast<int>(d->saved.size());
  // With three saved states, -1 gives index 2 and 1 gives index 0; -4 gives -1 and is refused.
  int index = which < 0 ? count + which : which - 1;  // 0-based position of the state to restore
  if (which == 0 || index < 0 || index >= count) return FALSE;
  DcState restored = d->saved[static_cast<std::size_t>(index)];
  if (restored.bitmap != d->state.bitmap) {
    auto b = LookupAs<Bitmap>(restored.bitmap, ObjectKind::Bitmap);
    // Once replaced here, the saved bitmap was free for another context to take. The restore then
    // fails before anything has been changed.
    if (b && b->selectedIn && b->selectedIn != dc) return FALSE;
    SetBitmapOwner(d->state.bitmap, nullptr);
    SetBitmapOwner(restored.bitmap, dc);
  }
  UnuseState(d->state);
  d->state = std::move(restored);  // takes over the uses the saved copy held
  // States saved after the restored one are dropped along with their uses. The restored entry is
  // skipped because its uses now belong to the current state. Restoring level 1 of three releases
  // levels 2 and 3 and empties the list.
  for (std::size_t i = static_cast<std::size_t>(index) + 1; i < d->saved.size(); ++i) UnuseState(d->saved[i]);
  d->saved.resize(static_cast<std::size_t>(index));
  return TRUE;
}

int SetBkMode(HDC dc, int mode) {
  auto d = LookupDc(dc);
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(d->state.bkMode, mode);
}

int GetBkMode(HDC dc) {
  auto d = LookupDc(dc);
  return d ? d->state.bkMode : 0;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  auto d = LookupDc(dc);
  if (!d) return CLR_INVALID;
  // Dropping the top byte means a stored colour can never equal CLR_INVALID, so the previous
  // colour is not mistaken for a failure.
  return std::exchange(d->state.bkColour, colour & 0xFFFFFF);
}

COLORREF GetBkColor(HDC dc) {
  auto d = LookupDc(dc);
  return d ? d->state.bkColour : CLR_INVALID;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  auto d = LookupDc(dc);
  if (!d) return CLR_INVALID;
  return std::exchange(d->state.textColour, colour & 0xFFFFFF);
}

COLORREF GetTextColor(HDC dc) {
  auto d = LookupDc(dc);
  return d ? d->state.textColour : CLR_INVALID;
}

int SetROP2(HDC dc, int mode) {
  auto d = LookupDc(dc);
  // Valid modes start at 1, which leaves 0 free to report failure.
  if (!d || mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(d->state.rop2, mode);
}

int GetROP2(HDC dc) {
  auto d = LookupDc(dc);
  return d ? d->state.rop2 : 0;
}

int SetPolyFillMode(HDC dc, int mode) {
  auto d = LookupDc(dc);
  if (!d || (mode != ALTERNATE && mode != WINDING)) return 0;
  return std::exchange(d->state.polyFill, mode);
}

UINT SetTextAlign(HDC dc, UINT align) {
  auto d = LookupDc(dc);
  // Zero is a valid alignment (left and top), so failure needs a value of its own.
  if (!d) return 0xFFFFFFFFu;
  return std::exchange(d->state.textAlign, align);
}

int SelectClipRgn(HDC dc, HRGN region) {
  auto d = LookupDc(dc);
  if (!d) return ERROR_REGION;
  // A null region removes the clip. An empty region is different: it sets a clip without
  // rectangles, which leaves nothing to draw on.
  if (!region) {
    d->state.hasClip = false;
    d->state.clip.clear();
    return SIMPLEREGION;
  }
  auto r = LookupAs<Region>(region, ObjectKind::Region);
  if (!r) return ERROR_REGION;
  d->state.hasClip = true;
  // The rectangles are copied, so changing or deleting the region later does not affect the
  // context.
  d->state.clip = r->rects;
  return RegionComplexity(d->state.clip);
}

int GetClipRgn(HDC dc, HRGN out) {
  auto d = LookupDc(dc);
  auto r = LookupAs<Region>(out, ObjectKind::Region);
  if (!d || !r) return -1;
  // Without a clip the answer is 0 and the caller's region keeps its contents.
  if (!d->state.hasClip) return 0;
  r->rects = d->state.clip;
  return 1;
}

int GetClipBox(HDC dc, RECT* box) {
  auto d = LookupDc(dc);
  if (!d || !box) return ERROR_REGION;
  PixelView v = d->Target();
  std::vector<RECT> area{RECT{0, 0, v.width, v.height}};
  if (d->type == DcType::Display) area = {RECT{0, 0, 1280, 1024}};
  if (d->state.hasClip) area = CombineRects(area, d->state.clip, RGN_AND);
  *box = BoundingBox(area);
  return RegionComplexity(area);
}

namespace {

int ChangeClip(HDC dc, int left, int top, int right, int bottom, int mode) {
  auto d = LookupDc(dc);
  if (!d) return ERROR_REGION;
  std::vector<RECT> rect;
  // An empty or reversed rectangle becomes an empty list: intersecting with it leaves no clip
  // area, while excluding it changes nothing.
  if (left < right && top < bottom) rect.push_back(RECT{left, top, right, bottom});
  if (!d->state.hasClip) {
    // Without a clip the whole surface is drawable.
    PixelView v = d->Target();
    // Excluding needs a finite area to cut from, so an unset clip first becomes one rectangle
    // starting at the origin, at least 32768 on each side.
    d->state.clip = {RECT{0, 0, std::max(v.width, 32768), std::max(v.height, 32768)}};
    d->state.hasClip = true;
  }
  d->state.clip = CombineRects(d->state.clip, rect, mode);
  return RegionComplexity(d->state.clip);
}

}  // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ChangeClip(dc, left, top, right, bottom, RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  return ChangeClip(dc, left, top, right, bottom, RGN_DIFF);
}

}  // namespace win

namespace win {

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  std::shared_ptr<gdi::Dc> d;
  if (dc) {
    d = gdi::LookupDc(dc);
    if (!d) return nullptr;
  }
  // A fresh memory context holds a monochrome bitmap, so its compatible bitmaps are too.
  bool mono = d && d->MonoCompatible();
  // A zero size still yields a bitmap, 1 x 1 and monochrome whatever the context.
  if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  return CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
}

}  // namespace win
