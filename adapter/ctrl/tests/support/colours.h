#pragma once
// The plain colours the toolkit's tests draw with and read back by their pixels.
#include "VColour.h"

namespace ctrltest {

inline const VFoundation::VColour kBlack(0, 0, 0, 255);
inline const VFoundation::VColour kWhite(255, 255, 255, 255);
inline const VFoundation::VColour kRed(255, 0, 0, 255);
inline const VFoundation::VColour kBlue(0, 0, 255, 255);
inline const VFoundation::VColour kYellow(255, 255, 0, 255);
// Backgrounds that no widget draws by itself, so every pixel a widget inks stands out.
inline const VFoundation::VColour kGreenPaper(0, 128, 0, 255);
inline const VFoundation::VColour kNavyPaper(0, 0, 128, 255);

}  // namespace ctrltest
