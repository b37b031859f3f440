#include "CtrlEvent.h"

#include <new>

#include "VPoint.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_record{nullptr};
CtrlEvent* g_shared = nullptr;

VObject* MakeEvent(VClass*) { return new (std::nothrow) CtrlEvent(); }

void FinalizeClass(VClass*) {
  if (g_shared) g_shared->Release();
  g_shared = nullptr;
}

}  // namespace

CtrlEvent::CtrlEvent() : VObject(CtrlEvent::StaticClass()) {}

CtrlEvent::CtrlEvent(std::int32_t type, std::int32_t value, void* object, std::int32_t x, std::int32_t y, Ctrl* source)
    : VObject(CtrlEvent::StaticClass()), type(type), object(object), value(value), x(x), y(y), source(source) {}

CtrlEvent::~CtrlEvent() = default;

VClass* CtrlEvent::StaticClass() {
  return VClass::Obtain(g_record,
                        {"CtrlEvent", &VObject::StaticClass, &MakeEvent, nullptr, &FinalizeClass, sizeof(CtrlEvent)});
}

void CtrlEvent::SetPoint(const VFoundation::VPoint& point) {
  x = point.GetPoint().x;
  y = point.GetPoint().y;
}

CtrlEvent* GetSharedEvent(Ctrl* source, std::int32_t type, std::int32_t value) {
  if (!g_shared) g_shared = new CtrlEvent();
  if (source) g_shared->source = source;
  if (type != -1) g_shared->type = type;
  g_shared->value = value;
  return g_shared;
}

}  // namespace VCtrl
