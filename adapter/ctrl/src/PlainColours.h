#pragma once
// The plain colours the widgets fall back on where no style names one, and the key colour
// their icon strips mark transparent pixels with.
#include "VColour.h"

namespace VCtrl {

inline const VFoundation::VColour kBlack(0, 0, 0, 255);
inline const VFoundation::VColour kWhite(255, 255, 255, 255);
inline const VFoundation::VColour kGrey(128, 128, 128, 255);
inline const VFoundation::VColour kRed(255, 0, 0, 255);
inline const VFoundation::VColour kTransparentKey(0, 128, 0, 255);

}  // namespace VCtrl
