/*
 * Creates, combines, queries and deletes drawing objects that callers know only by handle. The
 * create calls build a shared object and pass it to Register, which puts it in one process-wide
 * table and returns a handle made of slot index and generation. Later calls turn the handle back
 * into a shared_ptr through Lookup, and DeleteObject checks the stock flag and use count before
 * Unregister empties the slot. Regions are lists of disjoint rectangles, recombined by
 * CombineRects. One non-recursive mutex guards the table and its counters, so code holding it must
 * not call a function that locks it again.
 */
#include "gdi_objects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "win/error.h"
#include "win/testing/gdi.h"

namespace win::gdi {

namespace {

// ObjectKind values index the counter array directly, so Count must stay greater than every real
// kind.
constexpr std::size_t kKinds = static_cast<std::size_t>(ObjectKind::Count);

// A place in the table, reused after its object goes. The generation skips 0, so a small integer
// passed as a handle, say 5, decodes to index 5 with generation 0 and matches nothing.
struct Slot {
  std::uint32_t generation = 1;
  std::shared_ptr<Object> object;
};

// The mutex guards all the other fields. Slots are emptied and listed in freeSlots but not erased,
// because a handle holds the position of its slot.
struct Table {
  std::mutex mutex;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> freeSlots;
  std::array<gdi_testing::ObjectCounts, kKinds> counts{};
  long fontsCreated = 0;
};

Table& TheTable() {
  static Table* table = new Table;  // lives to the end: contexts may be deleted from static destructors
  return *table;
}

// Puts the generation in the upper 32 bits and index + 1 in the lower 32, so slot 0 does not
// produce a null handle. Slot 0 at generation 1 becomes 0x100000001; after one deletion it gives
// 0x200000001.
std::uintptr_t Encode(std::uint32_t index, std::uint32_t generation) {
  return (static_cast<std::uintptr_t>(generation) << 32) | (static_cast<std::uintptr_t>(index) + 1);
}

std::size_t KindIndex(ObjectKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

// Uses the most recently freed slot first. Unregister has already raised its generation, so the
// handle it gave out before stays refused. The stock flag must be set before the call, since stock
// objects are left out of the counters.
HGDIOBJ Register(std::shared_ptr<Object> object) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  std::uint32_t index;
  if (!t.freeSlots.empty()) {
    index = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  // Taken only after emplace_back, which may move the slots and leave an earlier reference
  // dangling.
  Slot& slot = t.slots[index];
  if (!object->stock) {
    auto& c = t.counts[KindIndex(object->Kind())];
    ++c.live;
    ++c.created;
  }
  slot.object = std::move(object);
  return reinterpret_cast<HGDIOBJ>(Encode(index, slot.generation));
}

// Accepts a handle only if the index is in range, the generation agrees and the slot is filled.
// The returned shared_ptr keeps the object alive after the lock is released, even if another
// thread unregisters it. A miss sets no error and counts nothing.
std::shared_ptr<Object> Lookup(const void* handle) {
  Table& t = TheTable();
  std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
  std::uint32_t index = static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
  std::uint32_t generation = static_cast<std::uint32_t>(value >> 32);
  std::lock_guard lock(t.mutex);
  if (index == 0 || index > t.slots.size() || t.slots[index - 1].generation != generation ||
      !t.slots[index - 1].object) {
    return nullptr;
  }
  return t.slots[index - 1].object;
}

// Adds a kind check, on which the static cast in LookupAs relies. A miss sets
// ERROR_INVALID_HANDLE, and a non-null handle is counted as bad under the kind expected, not the
// one found: a pen passed as a region raises the region's count.
std::shared_ptr<Object> Lookup(const void* handle, ObjectKind kind) {
  auto object = Lookup(handle);
  if (!object || object->Kind() != kind) {
    if (handle) {
      Table& t = TheTable();
      std::lock_guard lock(t.mutex);
      ++t.counts[KindIndex(kind)].badHandle;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

std::shared_ptr<Dc> LookupDc(HDC dc) { return LookupAs<Dc>(dc, ObjectKind::Dc); }

void Unregister(const void* handle) {
  // Declared outside the inner block so that it outlives the lock. If it holds the last reference,
  // the destructor may need functions that take the same mutex, which would deadlock under the
  // lock.
  std::shared_ptr<Object> doomed;
  Table& t = TheTable();
  {
    std::uintptr_t value = reinterpret_cast<std::uintptr_t>(handle);
    // A null handle wraps from 0 to 0xFFFFFFFF here and fails the range check.
    std::uint32_t index = static_cast<std::uint32_t>(value & 0xFFFFFFFFu) - 1;
    std::lock_guard lock(t.mutex);
    if (index >= t.slots.size()) return;
    Slot& slot = t.slots[index];
    doomed = std::move(slot.object);
    slot.object.reset();
    // The handle given out for the removed object stops matching from here on.
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    t.freeSlots.push_back(index);
    if (doomed && !doomed->stock) --t.counts[KindIndex(doomed->Kind())].live;
  }
  // The destructor runs outside the lock: a context's destructor releases its objects.
}

void CountRefused(ObjectKind kind) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  ++t.counts[KindIndex(kind)].refused;
}

void CountFontCreated() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  ++t.fontsCreated;
}

// Null and dead handles are ignored, so an unset DcState field can be passed. Each call needs a
// matching Unuse, otherwise DeleteObject keeps refusing the object.
void Use(HGDIOBJ object) {
  if (auto o = Lookup(object)) ++o->uses;
}

void Unuse(HGDIOBJ object) {
  if (auto o = Lookup(object)) --o->uses;
}

// ---- bitmaps

Bitmap::Bitmap(int width, int height, bool mono)
    : Object(ObjectKind::Bitmap), width(width), height(height), mono(mono) {
  if (mono) {
    // One byte per pixel rather than packed bits, so that PixelView can address a pixel directly.
    monoBits_.assign(static_cast<std::size_t>(width) * height, 0);
  } else {
    // RGB24 keeps a pixel in a 32-bit word with the top byte unused, which is the layout PixelView
    // reads.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // A new compatible bitmap is black, as the platform's are in practice.
    cairo_surface_flush(surface_);
    // Direct writes to cairo's memory belong between flush and mark_dirty. The size uses cairo's
    // own stride rather than assuming width * 4.
    std::memset(cairo_image_surface_get_data(surface_), 0,
                static_cast<std::size_t>(cairo_image_surface_get_stride(surface_)) * height);
    cairo_surface_mark_dirty(surface_);
  }
}

// Takes ownership of the buffer, which must hold width * height * 4 bytes. surface_ stays null, so
// the destructor has no cairo surface to release.
Bitmap::Bitmap(int width, int height, bool bottomUp, std::unique_ptr<std::uint8_t[]> dibBits)
    : Object(ObjectKind::Bitmap),
      width(width),
      height(height),
      mono(false),
      dib(true),
      bottomUp(bottomUp),
      dibBits_(std::move(dibBits)) {}

Bitmap::~Bitmap() {
  if (surface_) cairo_surface_destroy(surface_);
}

// Returns pointers into the bitmap's own memory: the view is usable only while the bitmap lives,
// and writing through it changes the bitmap although the method is const.
PixelView Bitmap::View() const {
  PixelView v;
  v.width = width;
  v.height = height;
  if (mono) {
    v.mono = true;
    v.top = const_cast<std::uint8_t*>(monoBits_.data());
    v.stride = width;
  } else if (dib) {
    std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(width) * 4;
    if (bottomUp) {
      // Row 0 comes last in memory. With width 2 and height 3, rowBytes is 8, so top points at
      // byte 16 and row 2 lies at 16 - 2 * 8 = 0.
      v.top = dibBits_.get() + rowBytes * (height - 1);
      v.stride = -rowBytes;
    } else {
      v.top = dibBits_.get();
      v.stride = rowBytes;
    }
  } else {
    v.top = cairo_image_surface_get_data(surface_);
    v.stride = cairo_image_surface_get_stride(surface_);
  }
  return v;
}

// ---- regions: coordinate compression over the edges of both operands

std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  if (mode == RGN_COPY) return a;
  // The sorted distinct edges cut the plane into cells that each operand covers fully or not at
  // all, so testing a cell's top left corner settles the whole cell. For a = {0,0,10,10} and b =
  // {5,0,15,10}, xs is 0, 5, 10, 15 and ys is 0, 10. RGN_AND keeps only the cell {5,0,10,10};
  // RGN_XOR keeps those starting at 0 and 10.
  std::vector<LONG> xs, ys;
  for (const auto* list : {&a, &b}) {
    for (const RECT& r : *list) {
      xs.push_back(r.left);
      xs.push_back(r.right);
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  auto inside = [](const std::vector<RECT>& list, LONG x, LONG y) {
    for (const RECT& r : list)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  std::vector<RECT> out;
  // Written as j + 1 < size because size - 1 would wrap when both operands are empty and there are
  // no edges.
  for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
    LONG y = ys[j];
    std::vector<RECT> band;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      LONG x = xs[i];
      bool ia = inside(a, x, y), ib = inside(b, x, y);
      // A mode not named here falls to the last branch, a without b; for callers that checked the
      // range this is RGN_DIFF.
      bool in = mode == RGN_AND ? (ia && ib) : mode == RGN_OR ? (ia || ib) : mode == RGN_XOR ? (ia != ib) : (ia && !ib);
      if (!in) continue;
      // Joins neighbouring cells: RGN_OR on the example above turns 0-5, 5-10 and 10-15 into one
      // span 0-15.
      if (!band.empty() && band.back().right == x)
        band.back().right = xs[i + 1];
      else
        band.push_back(RECT{x, y, xs[i + 1], ys[j + 1]});
    }
    // Merge with the band above when it has the same spans.
    bool merged = false;
    if (!band.empty() && !out.empty()) {
      std::size_t n = band.size();
      if (out.size() >= n) {
        bool same = true;
        for (std::size_t k = 0; k < n && same; ++k) {
          const RECT& prev = out[out.size() - n + k];
          same = prev.bottom == y && prev.left == band[k].left && prev.right == band[k].right;
        }
        // Only merge when the whole previous band is exactly these spans.
        if (same && (out.size() == n || out[out.size() - n - 1].bottom != y)) {
          // Stretches the old rectangles down instead of adding new ones: {0,0,10,5} followed by
          // the span 0-10 from 5 to 8 becomes {0,0,10,8}. Had the rectangle before these n also
          // ended at y, the band above would have more spans than this one.
          for (std::size_t k = 0; k < n; ++k) out[out.size() - n + k].bottom = ys[j + 1];
          merged = true;
        }
      }
    }
    if (!merged) out.insert(out.end(), band.begin(), band.end());
  }
  return out;
}

// Relies on the merging in CombineRects: a plain rectangle assembled from pieces ends up as one
// entry and so counts as simple.
int RegionComplexity(const std::vector<RECT>& rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT BoundingBox(const std::vector<RECT>& rects) {
  if (rects.empty()) return RECT{0, 0, 0, 0};
  RECT box = rects.front();
  for (const RECT& r : rects) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

}  // namespace win::gdi

namespace win {

using namespace gdi;

namespace {

// The flag goes in before Register, which would otherwise count the object as live.
HGDIOBJ MakeStock(std::shared_ptr<Object> object) {
  object->stock = true;
  return Register(std::move(object));
}

// Takes corners in either order: (10, 10, 0, 0) gives {0, 0, 10, 10}. Zero width or height gives
// an empty list, the form an empty region has.
std::vector<RECT> NormalRect(int left, int top, int right, int bottom) {
  RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (r.left == r.right || r.top == r.bottom) return {};
  return {r};
}

}  // namespace

HGDIOBJ GetStockObject(int which) {
  // Built on the first call, whatever index is asked for; the language runs this initialisation
  // once even with several threads. Indexes without an entry stay null and are returned as null.
  static const std::array<HGDIOBJ, 18> stock = [] {
    std::array<HGDIOBJ, 18> s{};
    s[WHITE_BRUSH] = MakeStock(std::make_shared<Brush>(BS_SOLID, RGB(255, 255, 255)));
    s[LTGRAY_BRUSH] = MakeStock(std::make_shared<Brush>(BS_SOLID, RGB(192, 192, 192)));
    s[GRAY_BRUSH] = MakeStock(std::make_shared<Brush>(BS_SOLID, RGB(128, 128, 128)));
    s[DKGRAY_BRUSH] = MakeStock(std::make_shared<Brush>(BS_SOLID, RGB(64, 64, 64)));
    s[BLACK_BRUSH] = MakeStock(std::make_shared<Brush>(BS_SOLID, RGB(0, 0, 0)));
    s[NULL_BRUSH] = MakeStock(std::make_shared<Brush>(BS_NULL, RGB(0, 0, 0)));
    s[WHITE_PEN] = MakeStock(std::make_shared<Pen>(PS_SOLID, 1, RGB(255, 255, 255)));
    s[BLACK_PEN] = MakeStock(std::make_shared<Pen>(PS_SOLID, 1, RGB(0, 0, 0)));
    s[NULL_PEN] = MakeStock(std::make_shared<Pen>(PS_NULL, 1, RGB(0, 0, 0)));
    LOGFONT system{};
    system.lfHeight = 16;
    system.lfWeight = FW_BOLD;
    system.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(system.lfFaceName, "Arial");
    s[SYSTEM_FONT] = MakeStock(std::make_shared<Font>(system));
    LOGFONT gui{};
    gui.lfHeight = -11;
    gui.lfWeight = FW_NORMAL;
    gui.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(gui.lfFaceName, "Arial");
    s[DEFAULT_GUI_FONT] = MakeStock(std::make_shared<Font>(gui));
    return s;
  }();
  if (which < 0 || which >= static_cast<int>(stock.size())) return nullptr;
  return stock[which];
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Styled pens are cosmetic: one pixel wide whatever was asked.
  if (style != PS_SOLID && style != PS_INSIDEFRAME && style != PS_NULL) width = 1;
  // A width of 0 or less becomes 1, and the mask drops the byte above the three colour channels.
  return Register(std::make_shared<Pen>(style, std::max(width, 1), colour & 0xFFFFFF));
}

HBRUSH CreateSolidBrush(COLORREF colour) { return Register(std::make_shared<Brush>(BS_SOLID, colour & 0xFFFFFF)); }

HFONT CreateFontIndirect(const LOGFONT* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONT lf = *font;
  // The caller's name may fill the whole array without a terminator, so the copy gets one.
  lf.lfFaceName[LF_FACESIZE - 1] = '\0';
  // A running total apart from the per-kind counters. Stock fonts skip it because they go through
  // MakeStock.
  CountFontCreated();
  return Register(std::make_shared<Font>(lf));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const char* faceName) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Tested rather than cast, because a cast to BYTE would turn a flag of 256 into 0.
  lf.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
  lf.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut ? 1 : 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // lf starts zeroed and the last byte is not written, so the name stays terminated; a null name
  // leaves it empty.
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* data) {
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || planes != 1 ||
      (bitsPerPixel != 1 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = std::make_shared<Bitmap>(width, height, bitsPerPixel == 1);
  if (data) {
    // Rows padded to 16-bit words, as the platform's device-dependent bitmaps are.
    PixelView v = bitmap->View();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bitsPerPixel == 1) {
      // Width 10 gives (25 / 16) * 2 = 2 bytes a row. The leftmost pixel is the highest bit, so
      // pixel 9 is bit 6 of byte 1.
      std::size_t rowBytes = ((static_cast<std::size_t>(width) + 15) / 16) * 2;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) v.Row8(y)[x] = (bytes[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
    } else {
      for (int y = 0; y < height; ++y)
        std::memcpy(v.Row32(y), bytes + static_cast<std::size_t>(y) * width * 4, static_cast<std::size_t>(width) * 4);
    }
  }
  return Register(std::move(bitmap));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  // Cleared first so that a failure below leaves the caller with null rather than an old pointer.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // A negative biHeight means top-down rows: the magnitude is the height, and the sign is passed
  // on below as bottomUp.
  long height = h.biHeight < 0 ? -static_cast<long>(h.biHeight) : h.biHeight;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB ||
      h.biWidth <= 0 || h.biWidth > 32768 || height <= 0 || height > 32768) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::size_t size = static_cast<std::size_t>(h.biWidth) * static_cast<std::size_t>(height) * 4;
  // The trailing () zeroes the pixels, and nothrow gives null on failure so that it can be
  // reported as an error code.
  std::unique_ptr<std::uint8_t[]> memory(new (std::nothrow) std::uint8_t[size]());
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Read before the move, which empties memory. The block itself does not move, so the address
  // stays right; the bitmap owns it, and the caller's pointer is good only as long as the bitmap.
  void* start = memory.get();
  auto bitmap = std::make_shared<Bitmap>(static_cast<int>(h.biWidth), static_cast<int>(height), h.biHeight > 0,
                                         std::move(memory));
  HBITMAP handle = Register(std::move(bitmap));
  if (bits) *bits = start;
  return handle;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto region = std::make_shared<Region>();
  region->rects = NormalRect(left, top, right, bottom);
  return Register(std::move(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// dest may also be a or b, since CombineRects builds a new list before the assignment. With
// RGN_COPY, b is not looked up and may be null. On ERROR_REGION dest keeps its old rectangles.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto d = LookupAs<Region>(dest, ObjectKind::Region);
  auto ra = LookupAs<Region>(a, ObjectKind::Region);
  if (!d || !ra || mode < RGN_AND || mode > RGN_COPY) return ERROR_REGION;
  std::shared_ptr<Region> rb;
  if (mode != RGN_COPY) {
    rb = LookupAs<Region>(b, ObjectKind::Region);
    if (!rb) return ERROR_REGION;
  }
  d->rects = CombineRects(ra->rects, rb ? rb->rects : std::vector<RECT>{}, mode);
  return RegionComplexity(d->rects);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  auto r = LookupAs<Region>(region, ObjectKind::Region);
  if (!r) return FALSE;
  r->rects = NormalRect(left, top, right, bottom);
  return TRUE;
}

int GetRgnBox(HRGN region, RECT* box) {
  auto r = LookupAs<Region>(region, ObjectKind::Region);
  if (!r || !box) return ERROR_REGION;
  *box = BoundingBox(r->rects);
  return RegionComplexity(r->rects);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  auto r = LookupAs<Region>(region, ObjectKind::Region);
  if (!r) return FALSE;
  // Right and bottom edges lie outside: {0,0,10,10} holds (9, 9) but not (10, 9).
  for (const RECT& rc : r->rects)
    if (x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom) return TRUE;
  return FALSE;
}

int OffsetRgn(HRGN region, int dx, int dy) {
  auto r = LookupAs<Region>(region, ObjectKind::Region);
  if (!r) return ERROR_REGION;
  // Shifting all rectangles alike keeps them disjoint, so nothing has to be recombined.
  for (RECT& rc : r->rects) {
    rc.left += dx;
    rc.right += dx;
    rc.top += dy;
    rc.bottom += dy;
  }
  return RegionComplexity(r->rects);
}

// Compares the area covered, not the lists: two regions cut into different rectangles are equal
// when their XOR is empty.
BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = LookupAs<Region>(a, ObjectKind::Region);
  auto rb = LookupAs<Region>(b, ObjectKind::Region);
  if (!ra || !rb) return FALSE;
  return CombineRects(ra->rects, rb->rects, RGN_XOR).empty() ? TRUE : FALSE;
}

// The order of checks matters: a stock object reports success and stays, even while selected; an
// object still in use is refused and counted; only then is the handle withdrawn. The local o keeps
// the object alive until this function returns.
BOOL DeleteObject(HGDIOBJ object) {
  auto o = Lookup(object);
  if (!o || o->Kind() == ObjectKind::Dc) {
    if (object) {
      // Count against the kind the caller most likely meant: any drawing object.
      Lookup(object, ObjectKind::Bitmap);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;
  if (o->uses > 0) {
    CountRefused(o->Kind());
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  Unregister(object);
  return TRUE;
}

// Null and dead handles give 0, and the last error is left alone.
DWORD GetObjectType(HGDIOBJ object) {
  auto o = Lookup(object);
  if (!o) return 0;
  switch (o->Kind()) {
    case ObjectKind::Pen:
      return OBJ_PEN;
    case ObjectKind::Brush:
      return OBJ_BRUSH;
    case ObjectKind::Font:
      return OBJ_FONT;
    case ObjectKind::Bitmap:
      return OBJ_BITMAP;
    case ObjectKind::Region:
      return OBJ_REGION;
    case ObjectKind::Dc:
      return std::static_pointer_cast<Dc>(o)->type == DcType::Memory ? OBJ_MEMDC : OBJ_DC;
    default:
      return 0;
  }
}

// Returns the bytes written, or the size needed when out is null. For a DIB section that size is
// the one of BITMAP, because DIBSECTION is filled in only for a buffer large enough to hold it.
int GetObject(HGDIOBJ object, int size, void* out) {
  auto o = Lookup(object);
  if (!o || o->Kind() == ObjectKind::Dc || o->Kind() == ObjectKind::Region) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto copy = [&](const auto& value) -> int {
    int n = static_cast<int>(sizeof(value));
    if (!out) return n;
    if (size < n) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(out, &value, sizeof(value));
    return n;
  };
  switch (o->Kind()) {
    case ObjectKind::Pen: {
      auto& p = static_cast<Pen&>(*o);
      return copy(LOGPEN{static_cast<UINT>(p.style), POINT{p.width, 0}, p.colour});
    }
    case ObjectKind::Brush: {
      auto& b = static_cast<Brush&>(*o);
      return copy(LOGBRUSH{b.style, b.colour, 0});
    }
    case ObjectKind::Font:
      return copy(static_cast<Font&>(*o).logFont);
    case ObjectKind::Bitmap: {
      auto& b = static_cast<Bitmap&>(*o);
      BITMAP bm{};
      bm.bmWidth = b.width;
      bm.bmHeight = b.height;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b.mono ? 1 : 32);
      // Describes rows as CreateBitmap takes them, not as they are stored: a monochrome bitmap 10
      // wide reports 2 bytes though it keeps 10.
      bm.bmWidthBytes = b.mono ? ((b.width + 15) / 16) * 2 : b.width * 4;
      bm.bmBits = b.dib ? b.DibBits() : nullptr;
      if (b.dib && out && size >= static_cast<int>(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = b.width;
        // The sign gives back the row order passed to CreateDIBSection.
        ds.dsBmih.biHeight = b.bottomUp ? b.height : -b.height;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = 32;
        ds.dsBmih.biCompression = BI_RGB;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(b.width) * b.height * 4;
        return copy(ds);
      }
      return copy(bm);
    }
    default:
      return 0;
  }
}

}  // namespace win

namespace win::gdi_testing {

// Returns a copy taken under the lock, so its numbers belong to one moment.
ObjectCounts Counts(ObjectKind kind) {
  auto& t = gdi::TheTable();
  std::lock_guard lock(t.mutex);
  return t.counts[gdi::KindIndex(kind)];
}

// Stock objects are absent from the sum, since Register does not count them.
long LiveObjects() {
  auto& t = gdi::TheTable();
  std::lock_guard lock(t.mutex);
  long total = 0;
  for (const auto& c : t.counts) total += c.live;
  return total;
}

// Deleting a font lowers its live count but not this total.
long FontsCreated() {
  auto& t = gdi::TheTable();
  std::lock_guard lock(t.mutex);
  return t.fontsCreated;
}

}  // namespace win::gdi_testing
