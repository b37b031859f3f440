/*
 * Brings the control toolkit into use by asking each listed class for its record once, in a fixed
 * order. InitializeLibrary may be called repeatedly: it counts every call, but returns early once
 * a run has completed. Classes that yield no record are counted and logged without stopping the
 * run, while an exception ends it and leaves the library marked as not initialized. The two query
 * functions read the counter and the flag and change nothing.
 */
#include "CtrlLibrary.h"

#include <atomic>

#include "Ctrl.h"
#include "CtrlAutoScrollBox.h"
#include "CtrlAutoScrollBoxItem.h"
#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlClassView.h"
#include "CtrlColourPicker.h"
#include "CtrlComboBox.h"
#include "CtrlDial.h"
#include "CtrlHolographicPanel.h"
#include "CtrlHolographicPanelStyle.h"
#include "CtrlImageView.h"
#include "CtrlKnob.h"
#include "CtrlKnobStyle.h"
#include "CtrlLabel.h"
#include "CtrlLabelStyle.h"
#include "CtrlListBox.h"
#include "CtrlListBoxStyle.h"
#include "CtrlMenu.h"
#include "CtrlMenuItem.h"
#include "CtrlMenuItemStyle.h"
#include "CtrlMenuRadial.h"
#include "CtrlPanel.h"
#include "CtrlPanelStyle.h"
#include "CtrlPlot.h"
#include "CtrlPopUpMenu.h"
#include "CtrlPopUpMenuStyle.h"
#include "CtrlPropertyList.h"
#include "CtrlScrollPanel.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "CtrlTabPanel.h"
#include "CtrlTabPanelStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeaderCell.h"
#include "CtrlTableHeaderView.h"
#include "CtrlTableView.h"
#include "CtrlTableViewStyle.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "CtrlToolBar.h"
#include "CtrlTreeView.h"
#include "CtrlTreeViewStyle.h"
#include "CtrlValueBox.h"
#include "CtrlView.h"
#include "VApplicationFrame.h"
#include "VException.h"
#include "VLog.h"
#include "win/window.h"

namespace VCtrl {

namespace {

// Counts calls, not successful runs: three calls give 3 even if the first did all the work.
// Nothing else is ordered by this number, so relaxed access is enough.
std::atomic<std::int32_t> g_callCount{0};
// Becomes true only after the whole table has been walked, and nothing here sets it back.
std::atomic<bool> g_initialized{false};

using Accessor = VClass* (*)();

// In start-up order. "CtrlStyle" comes with the first style record; the root, the event
// and the timer record come on first use.
constexpr Accessor kStartupRecords[] = {
    &Ctrl::StaticClass,
    &CtrlButton::StaticClass,
    &CtrlButtonStyle::StaticClass,
    &CtrlClassView::StaticClass,
    &CtrlLabel::StaticClass,
    &CtrlLabelStyle::StaticClass,
    &CtrlSlider::StaticClass,
    &CtrlSliderStyle::StaticClass,
    &CtrlView::StaticClass,
    &CtrlImageView::StaticClass,
    &CtrlListBox::StaticClass,
    &CtrlListBoxStyle::StaticClass,
    &CtrlTableView::StaticClass,
    &CtrlTableViewStyle::StaticClass,
    &CtrlTableHeaderView::StaticClass,
    &CtrlTableColumn::StaticClass,
    &CtrlTableHeaderCell::StaticClass,
    &VApplicationFrame::StaticClass,
    &CtrlTextBoxStyle::StaticClass,
    &CtrlTextBox::StaticClass,
    &CtrlMenuItemStyle::StaticClass,
    &CtrlMenuItem::StaticClass,
    &CtrlScrollPanel::StaticClass,
    &CtrlMenu::StaticClass,
    &CtrlPopUpMenuStyle::StaticClass,
    &CtrlPopUpMenu::StaticClass,
    &CtrlComboBox::StaticClass,
    &CtrlPanelStyle::StaticClass,
    &CtrlPanel::StaticClass,
    &CtrlTabPanelStyle::StaticClass,
    &CtrlTabPanel::StaticClass,
    &CtrlToolBar::StaticClass,
    &CtrlTreeViewStyle::StaticClass,
    &CtrlTreeView::StaticClass,
    &CtrlPlot::StaticClass,
    &CtrlKnobStyle::StaticClass,
    &CtrlKnob::StaticClass,
    &CtrlDial::StaticClass,
    &CtrlAutoScrollBoxItem::StaticClass,
    &CtrlAutoScrollBox::StaticClass,
    &CtrlHolographicPanelStyle::StaticClass,
    &CtrlHolographicPanel::StaticClass,
    &CtrlMenuRadial::StaticClass,
    &CtrlValueBox::StaticClass,
    &CtrlPropertyList::StaticClass,
    &CtrlColourPicker::StaticClass,
};

}  // namespace

void InitializeLibrary() {
  g_callCount.fetch_add(1, std::memory_order_relaxed);
  // The acquire load pairs with the release store at the end, so a thread that sees true also sees
  // the records made before it.
  if (g_initialized.load(std::memory_order_acquire)) return;
  // The toolkit's frames are decorated by the window manager, so a frame sized with the
  // edge and caption metrics has exactly the client area asked for.
  win::SetLayerNonClientArea(win::FALSE);
  try {
    int failures = 0;
    for (Accessor accessor : kStartupRecords) {
      // A null record is only counted, so the classes after it still get their turn.
      if (!accessor()) ++failures;
    }
    // Failures are reported but not raised: with two null records the log says 2, and the library
    // still counts as initialized.
    if (failures > 0) VFoundation::VLog::Log("%i classes failed to initialize.\n", failures);
  } catch (const VFoundation::VException& exception) {
    // Both handlers leave by throwing, so the flag stays false and a later call walks the table
    // again.
    throw VFoundation::VException(exception);
  } catch (...) {
    // Whatever else was thrown is turned into a VException naming this function, so callers need
    // to catch just that type for errors from the loop.
    throw VFoundation::VException(0, nullptr, "VCtrl::InitializeLibrary");
  }
  g_initialized.store(true, std::memory_order_release);
}

std::int32_t InitializeLibraryCallCount() { return g_callCount.load(std::memory_order_relaxed); }

// True does not mean that every class has a record, only that a run reached its end without an
// exception.
bool IsLibraryInitialized() { return g_initialized.load(std::memory_order_acquire); }

}  // namespace VCtrl
