/*
 * Shows a single run of text, drawn left-aligned or centred as the style asks, and reports
 * left-button presses and releases to its listener as events. The text lives in a VString that the
 * label owns and makes only when SetText or an XML read first needs it, so the other methods must
 * cope with its absence. DrawContent takes font, colours and alignment from the style and has a
 * fallback for each.
 */
#include "CtrlLabel.h"

#include <new>

#include "CtrlLabelStyle.h"
#include "IGraphicsContext.h"
#include "VColour.h"
#include "VPoint.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_labelRecord{nullptr};

VObject* MakeLabel(VClass*) { return new (std::nothrow) CtrlLabel(); }

}  // namespace

CtrlLabel::CtrlLabel(CtrlStyle* style, VClass* record) : Ctrl(record ? record : CtrlLabel::StaticClass(), style) {}

CtrlLabel::~CtrlLabel() {
  if (m_label) m_label->Release();
}

VClass* CtrlLabel::StaticClass() {
  return VClass::Obtain(g_labelRecord,
                        {"CtrlLabel", &Ctrl::StaticClass, &MakeLabel, nullptr, nullptr, sizeof(CtrlLabel)});
}

bool CtrlLabel::SerializeAsXML(VFoundation::VXMLFile& file) {
  Ctrl::SerializeAsXML(file);
  if (file.IsWriting()) {
    // A label that never had a text writes no entry at all, which differs from writing an empty
    // one.
    if (m_label) file.WriteString("text", *m_label);
  } else {
    if (!m_label) m_label = new VString();
    file.ReadString("text", *m_label);
  }
  return true;
}

bool CtrlLabel::OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) {
  // The press carries the pointer position along with the modifiers, while the release below sends
  // the modifiers alone.
  SendEventAt(kEventLeftButtonDown, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlLabel::OnLeftButtonUp(const SPoint&, std::uint32_t modifiers) {
  SendEvent(kEventLeftButtonUp, static_cast<std::int32_t>(modifiers));
  return true;
}

void CtrlLabel::DrawContent(IGraphicsContext& context) {
  auto* style = dynamic_cast<CtrlLabelStyle*>(m_style);
  context.SetFont(style && style->GetFont() ? style->GetFont() : GetDefaultFont());
  VColour colour(0, 0, 0, 255);
  if (style) colour = IsHighlighted() ? style->GetHighlightColour() : style->GetTextColour();
  context.SaveState();
  context.ClipRect(0, 0, m_size.width, m_size.height);
  // The flag is tested on m_style itself, so centring works even with a style that is not a
  // CtrlLabelStyle. Without a text the centred branch draws nothing, whereas the other one draws
  // "<nil>".
  if (m_style && m_style->HasFlag(kLabelCenteredText)) {
    if (m_label) context.DrawTextCentred(0, 0, m_size.width, m_size.height, m_label->CString(), colour);
  } else {
    context.DrawText(0, 0, m_label ? m_label->CString() : "<nil>", colour);
  }
  context.RestoreState();
}

VString& CtrlLabel::GetText() { return m_label ? *m_label : *VString::EmptyString(); }

bool CtrlLabel::SetText(const char* text) {
  if (!m_label) m_label = new VString();
  // Null is stored as an empty string, so after this call the label draws blank instead of
  // "<nil>".
  m_label->SetString(text ? text : "");
  if (m_parent) Invalidate();
  return true;
}

void CtrlLabel::SetLabelStyle(VObject* style) {
  // An object of another class is treated like null and clears the style. The kind check must come
  // first because the static_cast checks nothing by itself.
  SetStyle(style && style->IsKindOfClass(CtrlLabelStyle::StaticClass()) ? static_cast<CtrlStyle*>(style) : nullptr);
}

}  // namespace VCtrl
