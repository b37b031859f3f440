/*
 * Registers the event class with the class system and keeps one event object that GetSharedEvent
 * hands out again on each call. That object is created on first request and released when the
 * class is finalized.
 */
#include "CtrlEvent.h"

#include <new>

#include "VPoint.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_eventRecord{nullptr};
CtrlEvent* g_sharedEvent = nullptr;

VObject* MakeEvent(VClass*) { return new (std::nothrow) CtrlEvent(); }

void FinalizeEventClass(VClass*) {
  if (g_sharedEvent) g_sharedEvent->Release();
  g_sharedEvent = nullptr;
}

}  // namespace

CtrlEvent::CtrlEvent() : VObject(CtrlEvent::StaticClass()) {}

CtrlEvent::CtrlEvent(std::int32_t type, std::int32_t value, void* object, std::int32_t x, std::int32_t y, Ctrl* source)
    : VObject(CtrlEvent::StaticClass()), type(type), object(object), value(value), x(x), y(y), source(source) {}

CtrlEvent::~CtrlEvent() = default;

VClass* CtrlEvent::StaticClass() {
  return VClass::Obtain(
      g_eventRecord, {"CtrlEvent", &VObject::StaticClass, &MakeEvent, nullptr, &FinalizeEventClass, sizeof(CtrlEvent)});
}

void CtrlEvent::SetPoint(const VFoundation::VPoint& point) {
  x = point.GetPoint().x;
  y = point.GetPoint().y;
}

// A null source or a type of -1 keeps what an earlier call left, while value is overwritten on
// each call; object, x and y stay untouched. The next call changes the same object.
CtrlEvent* GetSharedEvent(Ctrl* source, std::int32_t type, std::int32_t value) {
  if (!g_sharedEvent) g_sharedEvent = new CtrlEvent();
  if (source) g_sharedEvent->source = source;
  if (type != -1) g_sharedEvent->type = type;
  g_sharedEvent->value = value;
  return g_sharedEvent;
}

}  // namespace VCtrl
