#pragma once
// The event a control hands its listener, and the one process-wide event object that
// every control reuses so that reporting allocates nothing.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {
class VPoint;
}

namespace VCtrl {

class Ctrl;
using VFoundation::VClass;
using VFoundation::VObject;

enum CtrlEventType : std::int32_t {
  kEventLeftButtonDown = 1,
  kEventLeftButtonUp = 2,
  kEventDoubleClick = 3,
  kEventRightButtonDown = 4,
  kEventRightButtonUp = 5,
  kEventMouseEntered = 7,
  kEventMouseLeft = 8,
  kEventActivated = 9,
  kEventFocusGained = 10,
  kEventEditEndedWithoutCommit = 11,
  kEventKey = 14,
  kEventDrop = 16,
};

class CtrlEvent : public VObject {
 public:
  CtrlEvent();
  CtrlEvent(std::int32_t type, std::int32_t value, void* object, std::int32_t x, std::int32_t y, Ctrl* source);
  CtrlEvent(const CtrlEvent&) = delete;
  CtrlEvent& operator=(const CtrlEvent&) = delete;
  ~CtrlEvent() override;

  static VClass* StaticClass();

  void SetPoint(const VFoundation::VPoint& point);

  std::int32_t type = 0;
  void* object = nullptr;  // key events: the virtual key code
  std::int32_t value = 0;  // mouse events: the modifier flags
  std::int32_t x = 0;      // in the source's coordinates
  std::int32_t y = 0;
  Ctrl* source = nullptr;  // not retained
  std::int32_t reserved = 0;
  void* data = nullptr;  // drop events: the drag data
};

// The shared event: the source is replaced unless null, the type unless -1, the value
// always; x, y, object and data keep what the previous sender left there.
CtrlEvent* GetSharedEvent(Ctrl* source, std::int32_t type, std::int32_t value);

}  // namespace VCtrl
