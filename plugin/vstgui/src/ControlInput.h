#pragma once
// What the toolkit's controls share: the rules a press passes before a control acts on
// it, painting one block of the background over the view, reports to the listener and
// the wheel and arrow-key steps of the continuous controls.
#include <cstdint>

#include "vstgui/CControl.h"
#include "vstgui/CDrawContext.h"

namespace VSTGUI {

// False when the press is not the control's to act on: mouse handling off, the listener
// consumed it through the modifier hook, the left button is not among the buttons, or
// there is no context. `buttons` of -1 are read from the context first.
bool acceptPress(CControl& control, CDrawContext* context, std::int32_t& buttons);

// The background's block at `source`, of `rect`'s size, onto `rect`; transparently when
// the view's transparency is on. Nothing without a background.
void drawBackgroundBlock(const CView& view, CDrawContext* context, CRect rect, const CPoint& source);

// Value report to the listener, when there is one.
void report(CControl& control, CDrawContext* context);
// Reports only when the value differs from the one last drawn.
void reportWhenDirty(CControl& control, CDrawContext* context);

// Follows the pointer while `buttons` stay down, inside an edit bracket: `positions`
// bands divide `extent` pixels from the view's left edge (horizontal) or top edge, and
// the band under the pointer sets the value; changes are reported. Fewer than two
// positions, or nothing to divide, leave nothing to pick.
void trackSwitchBands(CControl& control, CDrawContext* context, CPoint& where, std::int32_t buttons,
                      std::int32_t positions, std::int32_t extent, bool horizontal);

// Adds the wheel increment times `distance` (a tenth of it with Shift held), bounces the
// value into its range and reports a change inside an edit bracket. False when mouse
// handling is off.
bool stepByWheel(CControl& control, CDrawContext* context, float distance);
// The arrow keys step like one wheel notch, left and down back, up and right forward
// (a tenth with the Shift modifier). 1 handled, -1 for any other key.
std::int32_t stepByKey(CControl& control, const VstKeyCode& key);

}  // namespace VSTGUI
