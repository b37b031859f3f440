/*
 * Wraps an origin and a size as an object and moves them to and from binary files and XML. A
 * shared zero rectangle is made by the class initializer and released by the finalizer.
 */
#include "VRect.h"

#include <atomic>
#include <new>

#include "VAIFile.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_rectRecord{nullptr};
std::atomic<VRect*> g_zeroRect{nullptr};

VObject* MakeRect(VClass*) { return new (std::nothrow) VRect(); }

void InitializeRectClass(VClass*) { g_zeroRect.store(new (std::nothrow) VRect()); }

void FinalizeRectClass(VClass*) {
  // The exchange empties the slot before the release, so ZeroRect cannot read a pointer that is
  // already gone from it.
  if (VRect* zero = g_zeroRect.exchange(nullptr)) zero->Release();
}

}  // namespace

VClass* VRect::StaticClass() {
  return VClass::Obtain(g_rectRecord, {"VRect", &VObject::StaticClass, &MakeRect, &InitializeRectClass,
                                       &FinalizeRectClass, sizeof(VRect)});
}

// StaticClass is called for its effect: it gives the class initializer its chance to fill the
// slot. The caller gets a shared object without a reference of its own, or null if it could not be
// allocated.
VRect* VRect::ZeroRect() {
  StaticClass();
  return g_zeroRect.load();
}

VRect::VRect() : VObject(VRect::StaticClass()) {}

VRect::VRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : VObject(VRect::StaticClass()), m_rect{{x, y}, {width, height}} {}

VRect::VRect(const SRect& rect) : VObject(VRect::StaticClass()), m_rect(rect) {}

VRect::~VRect() = default;

// The new rectangle starts with its own reference count; null means out of memory.
VRect* VRect::Copy() { return new (std::nothrow) VRect(m_rect); }

// Four 32-bit values in a fixed order: x, y, width, height. Reader and writer must change
// together, since nothing in the data names a field.
void VRect::Serialize(VAIFile& file) {
  if (file.IsReading()) {
    m_rect.origin.x = static_cast<std::int32_t>(file.Read32());
    m_rect.origin.y = static_cast<std::int32_t>(file.Read32());
    m_rect.size.width = static_cast<std::int32_t>(file.Read32());
    m_rect.size.height = static_cast<std::int32_t>(file.Read32());
  } else {
    file.Write32(static_cast<std::uint32_t>(m_rect.origin.x))
        .Write32(static_cast<std::uint32_t>(m_rect.origin.y))
        .Write32(static_cast<std::uint32_t>(m_rect.size.width))
        .Write32(static_cast<std::uint32_t>(m_rect.size.height));
  }
}

bool VRect::SerializeAsXML(VXMLFile& file) {
  if (!file.IsOpen()) return false;
  // Cleared before reading, so that no old coordinate is left where SerializeInt stores nothing.
  if (file.IsReading()) m_rect = SRect{};
  file.SerializeInt("x", &m_rect.origin.x);
  file.SerializeInt("y", &m_rect.origin.y);
  file.SerializeInt("width", &m_rect.size.width);
  file.SerializeInt("height", &m_rect.size.height);
  return true;
}

VString VRect::Description() {
  VString text;
  text.Format("[VRect] origin: (%i,%i) size: (%i, %i)", m_rect.origin.x, m_rect.origin.y, m_rect.size.width,
              m_rect.size.height);
  return text;
}

}  // namespace VFoundation
