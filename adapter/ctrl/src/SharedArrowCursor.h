#pragma once
// The arrow cursor the widgets show while no style gives one, kept (retained once) for the
// process's life so it outlives the cursor class's own clean-up.
#include "VMouseCursor.h"

namespace VCtrl {

VFoundation::VMouseCursor* SharedArrowCursor();

}  // namespace VCtrl
