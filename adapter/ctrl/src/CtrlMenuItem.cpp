#include "CtrlMenuItem.h"

#include <new>

#include "CtrlMenuItemStyle.h"
#include "IGraphicsContext.h"
#include "VColour.h"
#include "VImage.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_record{nullptr};

VObject* MakeMenuItem(VClass*) { return new (std::nothrow) CtrlMenuItem(); }

bool IsSeparatorText(const char* text) { return text && text[0] == '-' && text[1] == '\0'; }

}  // namespace

CtrlMenuItem::CtrlMenuItem(const char* text, VFoundation::VImage* image, CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlMenuItem::StaticClass(), style), m_image(image) {
  m_label.SetString(text ? text : "");
  m_separator = IsSeparatorText(m_label.CString());
  if (m_image) m_image->Retain();
}

CtrlMenuItem::~CtrlMenuItem() {
  if (m_image) m_image->Release();
  if (m_identifier) m_identifier->Release();
}

VClass* CtrlMenuItem::StaticClass() {
  return VClass::Obtain(g_record,
                        {"CtrlMenuItem", &Ctrl::StaticClass, &MakeMenuItem, nullptr, nullptr, sizeof(CtrlMenuItem)});
}

CtrlMenuItemStyle* CtrlMenuItem::ItemStyle() const { return dynamic_cast<CtrlMenuItemStyle*>(m_style); }

bool CtrlMenuItem::SerializeAsXML(VFoundation::VXMLFile& file) {
  Ctrl::SerializeAsXML(file);
  file.SerializeImage("image", &m_image);
  if (file.IsWriting()) {
    file.WriteString("text", m_label);
    if (m_identifier) file.WriteObject("identifier", m_identifier);
  } else {
    VString text;
    if (file.ReadString("text", text)) SetText(text.CString());
    if (VObject* identifier = file.ReadNewObjectOfClass("identifier", VObject::StaticClass())) {
      if (m_identifier) m_identifier->Release();
      m_identifier = identifier;
    }
  }
  return true;
}

bool CtrlMenuItem::Refuses() const {
  if (!m_parent) return true;
  CtrlMenuItemStyle* style = ItemStyle();
  return m_separator && !(style && style->GetSeparatorSelection());
}

void CtrlMenuItem::InvalidateParent() {
  if (m_parent) m_parent->Invalidate();
}

bool CtrlMenuItem::OnLeftButtonDown(const SPoint&, std::uint32_t) {
  if (Refuses()) return false;
  m_pressed = true;
  InvalidateParent();
  return true;
}

bool CtrlMenuItem::OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) {
  if (Refuses() || !m_pressed) return false;
  m_pressed = false;
  if (m_listener) {
    CtrlEvent* event = GetSharedEvent(this, kEventActivated, static_cast<std::int32_t>(modifiers));
    event->x = point.x;
    event->y = point.y;
    m_listener->OnEvent(event);
  }
  InvalidateParent();
  return true;
}

bool CtrlMenuItem::OnMouseEnter() {
  SetSelected(true);
  return Ctrl::OnMouseEnter();
}

bool CtrlMenuItem::OnMouseLeave() {
  m_pressed = false;
  SetSelected(false);
  return Ctrl::OnMouseLeave();
}

void CtrlMenuItem::DrawContent(IGraphicsContext& context) {
  CtrlMenuItemStyle* style = ItemStyle();
  const VColour black(0, 0, 0, 255);
  const VColour& accessories = style ? style->GetAccessoriesColour() : black;
  if (m_separator) {
    context.DrawLine(2, m_size.height / 2, m_size.width - 4, m_size.height / 2, accessories);
    return;
  }
  if (m_selected) {
    const VColour yellow(255, 255, 0, 255);
    context.FillRect(0, 0, m_size.width, m_size.height, style ? style->GetSelectionColour() : yellow);
    context.FrameRect(0, 0, m_size.width, m_size.height, accessories);
  }
  const VColour& text = style ? style->GetTextColour() : black;
  context.SetFont(GetDefaultFont());
  if (m_image) {
    context.DrawImage(m_image, 0, 0);
    context.DrawText(m_image->GetWidth() + 2, 0, m_label.CString(), text);
  } else {
    context.DrawText(2, 0, m_label.CString(), text);
  }
}

VString& CtrlMenuItem::GetText() { return m_label; }

bool CtrlMenuItem::SetText(const char* text) {
  m_label.SetString(text ? text : "");
  m_separator = IsSeparatorText(m_label.CString());
  Invalidate();
  return true;
}

void CtrlMenuItem::SetSelected(bool selected) {
  m_selected = selected;
  InvalidateParent();
}

void CtrlMenuItem::SetImage(VFoundation::VImage* image) {
  if (image) image->Retain();
  if (m_image) m_image->Release();
  m_image = image;
  Invalidate();
}

void CtrlMenuItem::MakeSeparator() { SetText("-"); }

VObject* CtrlMenuItem::GetIdentifier() { return m_identifier; }

void CtrlMenuItem::SetIdentifier(VObject* identifier) {
  if (identifier) identifier->Retain();
  if (m_identifier) m_identifier->Release();
  m_identifier = identifier;
}

}  // namespace VCtrl
