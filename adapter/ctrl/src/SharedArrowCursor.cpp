/*
 * Fetches the arrow cursor on the first call and gives that same pointer, even a null one,
 * afterwards.
 */
#include "SharedArrowCursor.h"

namespace VCtrl {

VFoundation::VMouseCursor* SharedArrowCursor() {
  static VFoundation::VMouseCursor* arrow = [] {
    VFoundation::VMouseCursor* cursor = VFoundation::VMouseCursor::CursorOfType(VFoundation::VMouseCursor::kArrow);
    if (cursor) cursor->Retain();
    return cursor;
  }();
  return arrow;
}

}  // namespace VCtrl
