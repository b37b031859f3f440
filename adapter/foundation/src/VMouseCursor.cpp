/*
 * Keeps one shared cursor object per type, makes a chosen one current and reports the pointer
 * position. CursorOfType fills a type's slot on the first request and returns the same object
 * afterwards. Callers receive it without a reference of their own, since the slot's reference is
 * the one the class finalizer releases.
 */
#include "VMouseCursor.h"

#include <atomic>
#include <new>

#include "win/input.h"

namespace VFoundation {

namespace {

VClassSlot g_mouseCursorRecord{nullptr};
std::atomic<VMouseCursor*> g_sharedMouseCursor[VMouseCursor::kTypeCount] = {};

// The system cursor of each type; the last two have none.
const char* const kSystemCursors[VMouseCursor::kTypeCount] = {
    win::IDC_ARROW, win::IDC_WAIT,     win::IDC_HAND, win::IDC_SIZENS, win::IDC_SIZEWE,
    win::IDC_IBEAM, win::IDC_SIZENWSE, nullptr,       nullptr,
};

VObject* MakeCursor(VClass*) { return new (std::nothrow) VMouseCursor(); }

void FinalizeMouseCursorClass(VClass*) {
  for (auto& slot : g_sharedMouseCursor) {
    // Emptying the slot before the release keeps a later request from being handed the released
    // object.
    if (VMouseCursor* cursor = slot.exchange(nullptr, std::memory_order_acq_rel)) cursor->Release();
  }
}

}  // namespace

VClass* VMouseCursor::StaticClass() {
  return VClass::Obtain(g_mouseCursorRecord, {"VMouseCursor", &VObject::StaticClass, &MakeCursor, nullptr,
                                              &FinalizeMouseCursorClass, sizeof(VMouseCursor)});
}

VMouseCursor::VMouseCursor() : VObject(VMouseCursor::StaticClass()) {}

// Only shared system cursors are ever held, and those belong to the system: there is
// nothing of the object's own to destroy.
VMouseCursor::~VMouseCursor() = default;

VMouseCursor* VMouseCursor::CursorOfType(std::int32_t type) {
  // The type indexes both arrays directly, so anything out of range must stop here.
  if (type < 0 || type >= kTypeCount) return nullptr;
  std::atomic<VMouseCursor*>& slot = g_sharedMouseCursor[type];
  VMouseCursor* cursor = slot.load(std::memory_order_acquire);
  if (cursor) return cursor;
  auto* made = new (std::nothrow) VMouseCursor();
  if (!made) return nullptr;
  // A type without a system cursor skips the load but still gets its shared object.
  if (kSystemCursors[type]) made->m_cursor = win::LoadCursor(nullptr, kSystemCursors[type]);
  // When another thread fills the slot first, its object arrives in cursor and ours is dropped.
  if (slot.compare_exchange_strong(cursor, made, std::memory_order_acq_rel)) return made;
  made->Release();
  return cursor;
}

bool VMouseCursor::SetCurrent(VMouseCursor* cursor) {
  if (!cursor) return false;
  // SetCursor given a null handle takes the cursor off the screen.
  win::SetCursor(cursor->m_cursor);
  return true;
}

SPoint& VMouseCursor::GetPosition(SPoint& point) {
  // Resetting first means a failed query does not leave the caller's old coordinates in place. On
  // success the values are screen coordinates, not relative to a window.
  point = SPoint{};
  win::POINT screen{0, 0};
  if (win::GetCursorPos(&screen)) {
    point.x = screen.x;
    point.y = screen.y;
  }
  return point;
}

}  // namespace VFoundation
