/*
 * Draws a box with its text centred in it, black on white, and adds that text to the control's XML
 * as "class".
 */
#include "CtrlClassView.h"

#include <new>

#include "IGraphicsContext.h"
#include "VColour.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_classViewRecord{nullptr};

VObject* MakeClassView(VClass*) { return new (std::nothrow) CtrlClassView(); }

}  // namespace

CtrlClassView::CtrlClassView(VClass* record) : Ctrl(record ? record : CtrlClassView::StaticClass()) {}

VClass* CtrlClassView::StaticClass() {
  return VClass::Obtain(g_classViewRecord,
                        {"CtrlClassView", &Ctrl::StaticClass, &MakeClassView, nullptr, nullptr, sizeof(CtrlClassView)});
}

bool CtrlClassView::SerializeAsXML(VFoundation::VXMLFile& file) {
  Ctrl::SerializeAsXML(file);
  // Done only when writing; on reading, this method leaves the text alone.
  if (file.IsWriting()) file.WriteString("class", GetText());
  return true;
}

void CtrlClassView::DrawContent(IGraphicsContext& context) {
  const VColour black(0, 0, 0, 255);
  context.SaveState();
  context.ClipRect(0, 0, m_size.width, m_size.height);
  // The flag drops the background and frame, but the text is still drawn.
  if (!m_style || !m_style->HasFlag(kStyleNoDefaultDrawing)) {
    context.FillRect(0, 0, m_size.width, m_size.height, VColour(255, 255, 255, 255));
    context.FrameRect(0, 0, m_size.width, m_size.height, black);
  }
  context.DrawTextCentred(0, 0, m_size.width, m_size.height, GetText().CString(), black);
  // Pairs with SaveState, so the clip does not reach later drawing.
  context.RestoreState();
}

}  // namespace VCtrl
