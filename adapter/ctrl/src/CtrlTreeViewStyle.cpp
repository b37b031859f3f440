/*
 * Bundles the styles of a tree view's slider, up button and down button, each of them optional, so
 * that the view can hand them to its three children.
 */
#include "CtrlTreeViewStyle.h"

#include <new>

#include "CtrlButtonStyle.h"
#include "CtrlSliderStyle.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_treeViewStyleRecord{nullptr};

VObject* MakeTreeViewStyle(VClass*) { return new (std::nothrow) CtrlTreeViewStyle(); }

}  // namespace

CtrlTreeViewStyle::CtrlTreeViewStyle(CtrlSliderStyle* sliderStyle, CtrlButtonStyle* upStyle, CtrlButtonStyle* downStyle,
                                     VClass* record)
    : CtrlStyle(record ? record : CtrlTreeViewStyle::StaticClass(), 0),
      m_sliderStyle(sliderStyle),
      m_upStyle(upStyle),
      m_downStyle(downStyle) {
  // Takes a reference to each style that was given, which the destructor gives back; the two lists
  // have to name the same members. The casts bring the pointers to one type, which a braced list
  // in a range-for needs.
  for (CtrlStyle* held : {static_cast<CtrlStyle*>(m_sliderStyle), static_cast<CtrlStyle*>(m_upStyle),
                          static_cast<CtrlStyle*>(m_downStyle)})
    if (held) held->Retain();
}

CtrlTreeViewStyle::~CtrlTreeViewStyle() {
  for (CtrlStyle* held : {static_cast<CtrlStyle*>(m_sliderStyle), static_cast<CtrlStyle*>(m_upStyle),
                          static_cast<CtrlStyle*>(m_downStyle)})
    if (held) held->Release();
}

VClass* CtrlTreeViewStyle::StaticClass() {
  return VClass::Obtain(g_treeViewStyleRecord, {"CtrlTreeViewStyle", &CtrlStyle::StaticClass, &MakeTreeViewStyle,
                                                nullptr, nullptr, sizeof(CtrlTreeViewStyle)});
}

}  // namespace VCtrl
