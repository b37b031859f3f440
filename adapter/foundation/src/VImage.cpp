/*
 * Wraps a bitmap handle with its size, name and pixel access, and loads Targa pictures from
 * resources or files. The image owns its bitmap: SetBitmap deletes the one it replaces and the
 * destructor deletes the last. Both loading paths end in VImageIOTarga, whose decoder hands the
 * finished bitmap back through SetBitmap. The resource module and the image folder are shared by
 * all images, and the module must be set before resources are loaded from it.
 */
#include "VImage.h"

#include <atomic>
#include <new>

#include "VData.h"
#include "VImageIOTarga.h"
#include "VLog.h"
#include "VString.h"
#include "win/resource.h"

namespace VFoundation {

namespace {

VClassSlot g_imageRecord{nullptr};

// The program hands over its module once, at start; later calls change nothing.
std::atomic<bool> g_resourceModuleSet{false};
std::atomic<win::HMODULE> g_resourceModule{nullptr};

std::atomic<VString*> g_imageFolder{nullptr};

constexpr const char* kResourceType = "TARGA";

VObject* MakeImage(VClass*) { return new (std::nothrow) VImage(); }

}  // namespace

VClass* VImage::StaticClass() {
  return VClass::Obtain(g_imageRecord, {"VImage", &VObject::StaticClass, &MakeImage, nullptr, nullptr, sizeof(VImage)});
}

VImage::VImage(VClass* record) : VObject(record ? record : VImage::StaticClass()) {}

VImage::~VImage() {
  if (m_bitmap) win::DeleteObject(m_bitmap);
  if (m_name) m_name->Release();
}

// Takes ownership of the handle. Passing the one already held keeps it and just reads its size
// again; null, or a failed query, leaves the size at 0 by 0.
void VImage::SetBitmap(win::HBITMAP bitmap) {
  if (m_bitmap && m_bitmap != bitmap) win::DeleteObject(m_bitmap);
  m_bitmap = bitmap;
  m_width = 0;
  m_height = 0;
  win::BITMAP info{};
  if (bitmap && win::GetObject(bitmap, sizeof(info), &info) == static_cast<int>(sizeof(info))) {
    m_width = info.bmWidth;
    m_height = info.bmHeight;
  }
}

VString* VImage::GetName() const { return m_name ? m_name : VString::EmptyString(); }

void VImage::SetName(const char* text) {
  if (!m_name) m_name = new (std::nothrow) VString();
  if (m_name) m_name->SetString(text);
}

// Packs the four bytes with blue lowest and alpha highest: 10, 20, 30, FF in memory give
// 0xFF302010. Each failure returns 0, which looks the same as a pixel whose bytes are all zero.
std::uint32_t VImage::GetPixel(std::int32_t x, std::int32_t y) const {
  if (!m_bitmap) return 0;
  win::DIBSECTION section{};
  // The full DIBSECTION size comes back just for bitmaps made as DIB sections; others report less
  // and have no pixels to read directly.
  if (win::GetObject(m_bitmap, sizeof(section), &section) != static_cast<int>(sizeof(section))) return 0;
  const win::BITMAP& bm = section.dsBm;
  if (bm.bmPlanes != 1 || bm.bmBitsPixel != 32 || !bm.bmBits) return 0;
  if (x < 0 || y < 0 || x >= bm.bmWidth || y >= bm.bmHeight) return 0;
  // Rows are bmWidthBytes apart: with 40 bytes a row, x = 3 and y = 2 lie at 2 * 40 + 3 * 4 = 92.
  // Row 0 is the first in memory, which is the bottom row of a decoded Targa.
  const auto* p = static_cast<const std::uint8_t*>(bm.bmBits) + static_cast<std::size_t>(y) * bm.bmWidthBytes +
                  static_cast<std::size_t>(x) * 4;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void VImage::SetResourceInstance(win::HMODULE module) {
  bool expected = false;
  if (g_resourceModuleSet.compare_exchange_strong(expected, true)) g_resourceModule.store(module);
}

VString* VImage::GetImageFolder() {
  if (VString* folder = g_imageFolder.load(std::memory_order_acquire)) return folder;
  auto* made = new (std::nothrow) VString();
  VString* expected = nullptr;
  // If two threads each make a folder string, one exchange fails and writes the winner's pointer
  // into expected; the loser drops its own and returns that.
  if (made && !g_imageFolder.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
    made->Release();
    return expected;
  }
  return made;
}

bool VImage::LoadTargaResource(std::int32_t id) {
  // Cleared first so that a load failing before the decoder reads the header does not keep the
  // previous picture's flag.
  m_hasAlpha = false;
  // Resource ids are 16-bit; a larger one must not alias a smaller id.
  if (id < 0 || id > 0xFFFF) return false;
  win::HMODULE module = g_resourceModule.load();
  win::HRSRC resource = win::FindResource(module, win::MAKEINTRESOURCE(static_cast<unsigned>(id)), kResourceType);
  if (!resource) return false;
  win::HGLOBAL loaded = win::LoadResource(module, resource);
  void* bytes = loaded ? win::LockResource(loaded) : nullptr;
  if (!bytes) {
    VLog::Log("Error loading image resource %li\n", static_cast<long>(id));
    return false;
  }
  auto* data = new (std::nothrow) VData();
  if (!data) return false;
  data->SetBytes(bytes, win::SizeofResource(module, resource), false);
  VImageIOTarga io;
  bool decoded = io.Decode(data, this);
  // The decoder copies the pixels into its own bitmap, so the wrapper can go whether or not
  // decoding worked.
  data->Release();
  return decoded;
}

// The result is a new image that the caller has to release, or null on failure.
VImage* VImage::ImageFromFile(const char* name) {
  VImageIOTarga io;
  return io.ReadFile(name);
}

}  // namespace VFoundation
