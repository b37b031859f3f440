/*
 * Keeps a table of resources registered per module and serves them through the Win32 lookup calls.
 * FindResource returns the address of a table entry as the handle, LoadResource and SizeofResource
 * check that address against the table before using it, and LoadBitmap chains them into
 * DecodeBitmap, which builds a 32-bit bitmap from 24-bit data. One mutex guards the table and is
 * taken separately by each call.
 */
#include "win/resource.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gdi_objects.h"
#include "win/error.h"
#include "win/module.h"

namespace win {

namespace {

// `bytes` is only a pointer to the registrant's memory, neither copied nor freed here, so that
// memory must stay valid while the entry is registered.
struct Entry {
  HMODULE module;
  unsigned typeId;       // numeric type, or 0 for a text type
  std::string typeText;  // text type
  unsigned id;
  const void* bytes;
  std::size_t size;
  bool unloadable = false;
};

struct Table {
  std::mutex mutex;
  // Handles are the addresses of entries; owning each through a pointer keeps them fixed when the
  // vector grows.
  std::vector<std::unique_ptr<Entry>> entries;
  long bitmapsRefused = 0;
};

Table& TheTable() {
  static Table* table = new Table;  // modules unregister from their static destructors
  return *table;
}

HMODULE Resolve(HMODULE module) { return module ? module : GetModuleHandle(nullptr); }

bool SameType(const Entry& e, const char* type) {
  // An empty typeText marks a numeric type, so a number and a text never match; texts compare
  // without regard to case.
  if (IS_INTRESOURCE(type)) return e.typeText.empty() && e.typeId == reinterpret_cast<std::uintptr_t>(type);
  return !e.typeText.empty() && strcasecmp(e.typeText.c_str(), type) == 0;
}

Entry* Find(Table& t, HMODULE module, const char* type, unsigned id) {
  for (auto& e : t.entries)
    if (e->module == module && e->id == id && SameType(*e, type)) return e.get();
  return nullptr;
}

// Compares addresses without reading through them, so a handle whose entry has been removed can
// still be tested.
bool Known(Table& t, const void* entry) {
  return std::any_of(t.entries.begin(), t.entries.end(), [&](const auto& e) { return e.get() == entry; });
}

std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

namespace resources {

void Register(HMODULE module, const char* type, unsigned id, const void* bytes, std::size_t size) {
  if (!type) return;
  auto e = std::make_unique<Entry>();
  e->module = Resolve(module);
  if (IS_INTRESOURCE(type))
    e->typeId = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(type));
  else
    e->typeText = type;
  // Ids are 16 bits wide: 0x10005 is stored as 5.
  e->id = id & 0xFFFFu;
  e->bytes = bytes;
  e->size = size;
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  // Registering again overwrites the entry in place, so handles already given out stay valid and
  // see the new bytes. It also clears the unloadable mark.
  if (Entry* old = Find(t, e->module, type, e->id)) {
    *old = *e;
    return;
  }
  t.entries.push_back(std::move(e));
}

void UnregisterModule(HMODULE module) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  std::erase_if(t.entries, [&](const auto& e) { return e->module == module; });
}

void MarkUnloadable(HMODULE module, const char* type, unsigned id) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  if (Entry* e = Find(t, Resolve(module), type, id & 0xFFFFu)) e->unloadable = true;
}

long BitmapsRefused() {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  return t.bitmapsRefused;
}

}  // namespace resources

HRSRC FindResource(HMODULE module, const char* name, const char* type) {
  if (!name || !type || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  Entry* e = Find(t, Resolve(module), type, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(name)));
  if (!e) SetLastError(ERROR_FILE_NOT_FOUND);
  return reinterpret_cast<HRSRC>(e);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  if (!resource || !Known(t, resource)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* e = reinterpret_cast<Entry*>(resource);
  if (e->unloadable) {
    SetLastError(ERROR_READ_FAULT);
    return nullptr;
  }
  return const_cast<void*>(e->bytes);
}

// LoadResource already returned the address of the bytes, so there is nothing to lock.
void* LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  if (!resource || !Known(t, resource)) return 0;
  return static_cast<DWORD>(reinterpret_cast<Entry*>(resource)->size);
}

// Accepts a whole BMP file, recognised by "BM", or a bare info header followed by its pixels, as
// resources store it. Anything but uncompressed 24-bit data gives null.
HBITMAP DecodeBitmap(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (!bytes) return nullptr;
  std::size_t header = 0, pixels = 0;
  bool file = size >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
  if (file) {
    if (size < 14 + 40) return nullptr;
    header = 14;
    // A file states where its pixels begin, counted from its first byte.
    pixels = U32(bytes + 10);
  }
  if (size < header + 40) return nullptr;
  const std::uint8_t* h = bytes + header;
  std::uint32_t headerSize = U32(h);
  auto width = static_cast<std::int32_t>(U32(h + 4));
  auto height = static_cast<std::int32_t>(U32(h + 8));
  std::uint16_t planes = U16(h + 12), bits = U16(h + 14);
  std::uint32_t compression = U32(h + 16), coloursUsed = U32(h + 32);
  if (headerSize < 40 || headerSize > size - header || planes != 1 || bits != 24 || compression != BI_RGB)
    return nullptr;
  // The bounds also make the negation of `height` below free of overflow.
  if (width <= 0 || width > 32768 || height == 0 || height < -32768 || height > 32768) return nullptr;
  if (coloursUsed > 256) return nullptr;
  // Without a file header the pixels follow the info header and a colour table of 4 bytes per
  // entry.
  if (!file) pixels = header + headerSize + static_cast<std::size_t>(coloursUsed) * 4;
  bool bottomUp = height > 0;
  int rows = bottomUp ? height : -height;
  // Rows are padded to 4 bytes: width 5 needs 15 bytes and takes (15 + 3) & ~3 = 16.
  std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~static_cast<std::size_t>(3);
  // `pixels > size` is tested before the subtraction, which would otherwise wrap, and dividing by
  // the row size avoids an overflowing product.
  if (pixels < header + headerSize || pixels > size || (size - pixels) / rowBytes < static_cast<std::size_t>(rows))
    return nullptr;
  HBITMAP bitmap = CreateBitmap(width, rows, 1, 32, nullptr);
  auto b = gdi::LookupAs<gdi::Bitmap>(bitmap, gdi::ObjectKind::Bitmap);
  if (!b) return nullptr;
  gdi::PixelView v = b->View();
  for (int y = 0; y < rows; ++y) {
    // A positive height means the last row is stored first: with 3 rows, y = 0 reads stored row 2.
    const std::uint8_t* src = bytes + pixels + rowBytes * static_cast<std::size_t>(bottomUp ? rows - 1 - y : y);
    std::uint32_t* dst = v.Row32(y);
    // Source bytes come as blue, green, red and end up as 0x00RRGGBB.
    for (int x = 0; x < width; ++x, src += 3)
      dst[x] = src[0] | (src[1] << 8) | (static_cast<std::uint32_t>(src[2]) << 16);
  }
  return bitmap;
}

HBITMAP LoadBitmap(HMODULE module, const char* name) {
  HRSRC found = FindResource(module, name, RT_BITMAP);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (!loaded) return nullptr;
  HBITMAP bitmap = DecodeBitmap(LockResource(loaded), SizeofResource(module, found));
  if (!bitmap) {
    // The mutex is not recursive, so it can be taken only here, after the calls above have
    // released it. Only data that failed to decode is counted; a missing resource keeps the error
    // set by the lookup.
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    ++t.bitmapsRefused;
    SetLastError(ERROR_BAD_FORMAT);
  }
  return bitmap;
}

}  // namespace win
