/*
 * Holds the look of a table view: a set of colours picked by a role number that starts at 1, and
 * two optional slider styles that are released together with it. The constructor fills in the
 * default colours, whose order in the list is the role numbering.
 */
#include "CtrlTableViewStyle.h"

#include <new>

#include "CtrlSliderStyle.h"
#include "PropertyText.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_tableViewStyleRecord{nullptr};

VObject* MakeTableViewStyle(VClass*) { return new (std::nothrow) CtrlTableViewStyle(); }

}  // namespace

CtrlTableViewStyle::CtrlTableViewStyle(std::uint32_t flags, VClass* record)
    : CtrlStyle(record ? record : CtrlTableViewStyle::StaticClass(), flags),
      m_colours{VColour(0, 0, 0, 255),       VColour(192, 192, 192, 255), VColour(255, 255, 255, 255),
                VColour(208, 208, 208, 255), VColour(192, 192, 192, 255), VColour(0, 0, 0, 255),
                VColour(128, 128, 128, 255), VColour(128, 128, 128, 255)} {}

CtrlTableViewStyle::~CtrlTableViewStyle() {
  if (m_verticalSliderStyle) m_verticalSliderStyle->Release();
  if (m_horizontalSliderStyle) m_horizontalSliderStyle->Release();
}

VClass* CtrlTableViewStyle::StaticClass() {
  return VClass::Obtain(g_tableViewStyleRecord, {"CtrlTableViewStyle", &CtrlStyle::StaticClass, &MakeTableViewStyle,
                                                 nullptr, nullptr, sizeof(CtrlTableViewStyle)});
}

void CtrlTableViewStyle::SetSliderStyle(CtrlSliderStyle* style) { ReplaceRetained(m_verticalSliderStyle, style); }

// Role r sits at index r - 1, so role 3 reads m_colours[2], white by default. A role outside 1 to
// kColourCount, 0 included, reads as role 1 instead of running off the array.
const VColour& CtrlTableViewStyle::GetColour(std::int32_t role) const {
  return m_colours[role >= 1 && role <= kColourCount ? role - 1 : 0];
}

// Unlike in GetColour, a role out of range is ignored here, so it can't overwrite role 1.
void CtrlTableViewStyle::SetColour(std::int32_t role, const VColour& colour) {
  if (role >= 1 && role <= kColourCount) m_colours[role - 1] = colour;
}

}  // namespace VCtrl
