#pragma once
// How a control reports user changes to its owner.
#include <cstdint>

namespace VSTGUI {

class CControl;
class CDrawContext;

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  // The context may be null (keyboard and some menu paths have none).
  virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
  // Non-zero: the listener consumed the click.
  virtual std::int32_t controlModifierClicked(CDrawContext*, CControl*, std::int32_t) { return 0; }
};

}  // namespace VSTGUI
