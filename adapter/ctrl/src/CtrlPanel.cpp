/*
 * Draws a framed or image-backed area that can hold other controls, and reports presses to its
 * listener. Both buttons' presses are sent on with their position, while releases are taken
 * without an event. DrawContent paints the background from the style, then calls Draw, so what
 * that paints lies on top.
 */
#include "CtrlPanel.h"

#include <new>

#include "CtrlPanelStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "VImage.h"
#include "VLog.h"
#include "VMouseCursor.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_panelRecord{nullptr};

VObject* MakePanel(VClass*) { return new (std::nothrow) CtrlPanel(); }

}  // namespace

CtrlPanel::CtrlPanel(CtrlStyle* style, VClass* record) : CtrlView(record ? record : CtrlPanel::StaticClass(), style) {}

CtrlPanel::~CtrlPanel() = default;

VClass* CtrlPanel::StaticClass() {
  return VClass::Obtain(g_panelRecord,
                        {"CtrlPanel", &CtrlView::StaticClass, &MakePanel, nullptr, nullptr, sizeof(CtrlPanel)});
}

bool CtrlPanel::OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) {
  SendEventAt(kEventLeftButtonDown, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlPanel::OnLeftButtonUp(const SPoint&, std::uint32_t) { return true; }

bool CtrlPanel::OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) {
  SendEventAt(kEventRightButtonDown, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlPanel::OnRightButtonUp(const SPoint&, std::uint32_t) { return true; }

bool CtrlPanel::OnMouseMove(const SPoint&, std::uint32_t) {
  // Set at each move, so a cursor that another control chose does not stay while the pointer is
  // over the panel.
  VFoundation::VMouseCursor::SetCurrent(VFoundation::VMouseCursor::CursorOfType(VFoundation::VMouseCursor::kArrow));
  return true;
}

bool CtrlPanel::OnDoubleClick(const SPoint&, std::uint32_t) { return false; }

void CtrlPanel::DrawContent(IGraphicsContext& context) {
  // Holds the last step begun, so that the log line in the handler can tell where drawing failed.
  // The exception ends here and does not reach the caller.
  int stage = 0;
  try {
    context.SaveState();
    stage = 1;
    context.ClipRect(0, 0, m_size.width, m_size.height);
    if (m_style) {
      // Any style that leads with colours serves: 0 the border, 1 the fill.
      auto* panelStyle = dynamic_cast<CtrlPanelStyle*>(m_style);
      // A background image replaces both fill and border, and is drawn even when the style has
      // kStyleNoDefaultDrawing set.
      if (VImage* image = panelStyle ? panelStyle->GetBackgroundImage() : nullptr) {
        stage = 3;
        context.DrawImage(image, 0, 0);
      } else if (!m_style->HasFlag(kStyleNoDefaultDrawing)) {
        stage = 5;
        // A style may have no colour at an index and give null, which skips that part. The fill
        // goes first, as it would cover the border.
        if (const VColour* fill = m_style->GetColourAt(1)) context.FillRect(0, 0, m_size.width, m_size.height, *fill);
        stage = 6;
        if (const VColour* border = m_style->GetColourAt(0))
          context.FrameRect(0, 0, m_size.width, m_size.height, *border);
      }
    } else {
      stage = 7;
      context.FrameRect(0, 0, m_size.width, m_size.height, kBlack);
    }
    stage = 8;
    Draw(context, 0, kDepthHighest);
    stage = 9;
    context.RestoreState();
  } catch (...) {
    VFoundation::VLog::Log("Exception whilst drawing CtrlPanel: stage:%i\n", stage);
  }
}

const char* CtrlPanel::GetStringValue() { return VString::EmptyString()->CString(); }

}  // namespace VCtrl
