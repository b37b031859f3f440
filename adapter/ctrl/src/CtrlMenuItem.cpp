/*
 * Runs one row of a menu: a text with an optional image, a separator line, or the holder of a
 * sub-menu. Mouse entry selects the row and opens its own sub-menu or closes those of its
 * siblings; a press followed by a release sends kEventActivated to the listener, unless Refuses
 * turns the row down. An open sub-menu is created on the root, beside the menu, and not as a child
 * of the row, so CloseSubMenu has to take it off there before the row lets go of it. DrawContent
 * paints from the flags that these handlers set.
 */
#include "CtrlMenuItem.h"

#include <algorithm>
#include <new>

#include "CtrlMenu.h"
#include "CtrlMenuItemStyle.h"
#include "CtrlRoot.h"
#include "IGraphicsContext.h"
#include "VColour.h"
#include "VImage.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_menuItemRecord{nullptr};

VObject* MakeMenuItem(VClass*) { return new (std::nothrow) CtrlMenuItem(); }

// Only the exact text "-" makes a separator: "--", "- Open", an empty text and null do not.
bool IsSeparatorText(const char* text) { return text && text[0] == '-' && text[1] == '\0'; }

}  // namespace

CtrlMenuItem::CtrlMenuItem(const char* text, VFoundation::VImage* image, CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlMenuItem::StaticClass(), style), m_image(image) {
  m_label.SetString(text ? text : "");
  m_separator = IsSeparatorText(m_label.CString());
  if (m_image) m_image->Retain();
}

CtrlMenuItem::~CtrlMenuItem() {
  // Comes before the releases below, as closing walks the sub-menu's items and takes it off its
  // parent through m_subMenu.
  CloseSubMenu();
  if (m_image) m_image->Release();
  if (m_subMenu) {
    // A sub-menu kept alive elsewhere must not report to a holder that may go too.
    if (m_subMenu->GetListener() == m_listener) m_subMenu->SetListener(nullptr);
    m_subMenu->Release();
  }
  if (m_identifier) m_identifier->Release();
}

VClass* CtrlMenuItem::StaticClass() {
  return VClass::Obtain(g_menuItemRecord,
                        {"CtrlMenuItem", &Ctrl::StaticClass, &MakeMenuItem, nullptr, nullptr, sizeof(CtrlMenuItem)});
}

CtrlMenuItemStyle* CtrlMenuItem::ItemStyle() const { return dynamic_cast<CtrlMenuItemStyle*>(m_style); }

bool CtrlMenuItem::SerializeAsXML(VFoundation::VXMLFile& file) {
  Ctrl::SerializeAsXML(file);
  file.SerializeImage("image", &m_image);
  if (file.IsWriting()) {
    file.WriteString("text", m_label);
    if (m_subMenu) file.WriteObject("submenu", m_subMenu);
    if (m_identifier) file.WriteObject("identifier", m_identifier);
  } else {
    VString text;
    if (file.ReadString("text", text)) SetText(text.CString());
    // The control's form made the sub-menu as a child; it belongs beside the item.
    if (auto* subMenu = dynamic_cast<CtrlMenu*>(FindChildByName("submenu", false))) {
      // This reference carries the sub-menu across the move from child to m_subMenu, whatever
      // RemoveChild does with the child list's own. SetSubMenu takes a reference for the item, so
      // this one is given back afterwards.
      subMenu->Retain();
      RemoveChild(subMenu);
      SetSubMenu(subMenu);
      subMenu->Release();
    }
    if (VObject* identifier = file.ReadNewObjectOfClass("identifier", VObject::StaticClass())) {
      if (m_identifier) m_identifier->Release();
      // Stored without Retain: the item takes over the reference it got from the read, and the
      // destructor gives it back.
      m_identifier = identifier;
    }
  }
  return true;
}

// Decides whether a click counts. Separators and rows with a sub-menu refuse it unless a
// CtrlMenuItemStyle allows their selection, so without such a style they refuse. A row without a
// parent refuses as well.
bool CtrlMenuItem::Refuses() const {
  CtrlMenuItemStyle* style = ItemStyle();
  if (m_separator && !(style && style->GetSeparatorSelection())) return true;
  if (m_hasSubMenu && !(style && style->GetSubMenuSelection())) return true;
  return !m_parent;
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
  // A release counts once and only after a press on this row: OnMouseLeave clears the flag too, so
  // pressing here, dragging off and coming back to release activates nothing.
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
  // OpenSubMenu closes the siblings' sub-menus itself when it opens one, so only a plain row has
  // to do it here.
  if (m_hasSubMenu) {
    OpenSubMenu();
    SetSelected(true);
    return true;
  }
  CloseSiblingSubMenus();
  SetSelected(true);
  return Ctrl::OnMouseEnter();
}

bool CtrlMenuItem::OnMouseLeave() {
  m_pressed = false;
  SetSelected(false);
  // The sub-menu is left open, as the pointer may be on its way into it. DrawContent keeps the row
  // highlighted meanwhile through m_subMenuOpen.
  if (m_hasSubMenu) return false;
  return Ctrl::OnMouseLeave();
}

void CtrlMenuItem::DrawContent(IGraphicsContext& context) {
  CtrlMenuItemStyle* style = ItemStyle();
  const VColour black(0, 0, 0, 255);
  const VColour& accessories = style ? style->GetAccessoriesColour() : black;
  if (m_separator) {
    context.DrawLine(2, m_size.height / 2, m_size.width - 4, m_size.height / 2, accessories);
    // Returns before the text is drawn, so the "-" that marks the separator never shows.
    return;
  }
  if (m_selected || m_subMenuOpen) {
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
  if (m_hasSubMenu) DrawArrow(context, accessories);
}

void CtrlMenuItem::DrawArrow(IGraphicsContext& context, const VColour& colour) {
  const std::int32_t w = m_size.width;
  // A triangle at the right edge pointing right: for a width of 100 its corners are (90, 1), (100,
  // 6) and (90, 11).
  const std::int32_t xs[] = {w - 10, w, w - 10};
  const std::int32_t ys[] = {1, 6, 11};
  context.FillPolygon(xs, ys, 3, colour);
}

VString& CtrlMenuItem::GetText() { return m_label; }

bool CtrlMenuItem::SetText(const char* text) {
  m_label.SetString(text ? text : "");
  // Worked out again at each change of text, so a separator given a real text becomes an ordinary
  // row, and the reverse.
  m_separator = IsSeparatorText(m_label.CString());
  Invalidate();
  return true;
}

void CtrlMenuItem::SetSelected(bool selected) {
  m_selected = selected;
  InvalidateParent();
}

void CtrlMenuItem::SetImage(VFoundation::VImage* image) {
  // Retained before the old one is released: passing the image already held would otherwise risk
  // destroying it in between. SetIdentifier keeps the same order.
  if (image) image->Retain();
  if (m_image) m_image->Release();
  m_image = image;
  Invalidate();
}

void CtrlMenuItem::MakeSeparator() { SetText("-"); }

void CtrlMenuItem::SetSubMenu(CtrlMenu* subMenu) {
  if (subMenu == m_subMenu) return;
  // An open sub-menu left in the root would outlive its item there.
  CloseSubMenu();
  if (subMenu) subMenu->Retain();
  if (m_subMenu) m_subMenu->Release();
  m_subMenu = subMenu;
  // Without a sub-menu the item is an ordinary row again: choosable and without arrow.
  m_hasSubMenu = subMenu != nullptr;
  if (subMenu) subMenu->SetDepth(15);
  Invalidate();
}

void CtrlMenuItem::CloseSiblingSubMenus() {
  VFoundation::VObjectArrayTmpl<Ctrl>* siblings = m_parent ? m_parent->GetChildren() : nullptr;
  if (!siblings) return;
  for (std::int32_t i = 0; i < siblings->Count(); ++i)
    if (auto* item = dynamic_cast<CtrlMenuItem*>(static_cast<Ctrl*>(siblings->ObjectAtIndex(i)))) item->CloseSubMenu();
}

void CtrlMenuItem::OpenSubMenu() {
  if (!m_subMenu || m_subMenuOpen) return;
  CloseSiblingSubMenus();
  // The item stands in the menu's scroll panel, so the menu is two levels up.
  Ctrl* holder = m_parent ? m_parent->GetParent() : nullptr;
  if (holder) m_subMenu->SetStyle(holder->GetStyle());
  if (auto* menu = dynamic_cast<CtrlMenu*>(holder)) {
    // The sub-menu starts at the menu's right edge, level with the row: a menu at (10, 20) with
    // width 80 and a row at y 40 give (90, 60).
    SRect rect = menu->GetAbsoluteRect();
    rect.origin.x += rect.size.width;
    rect.origin.y += m_position.y;
    rect.size.height = std::max(0, rect.size.height);
    m_subMenu->Create(-1, rect, GetRoot(), m_listener);
  }
  if (CtrlRoot* root = GetRoot()) root->Invalidate();
  m_subMenuOpen = true;
}

void CtrlMenuItem::CloseSubMenu() {
  if (!m_subMenu || !m_subMenuOpen) return;
  // Cleared first: a sub-menu that holds this item again closes without end otherwise.
  m_subMenuOpen = false;
  // Closes downwards through the nested sub-menus before this one leaves its parent, and clears
  // each row's selection so that none is still highlighted when the sub-menu opens again.
  for (std::int32_t i = 0; i < m_subMenu->ItemCount(); ++i) {
    if (CtrlMenuItem* item = m_subMenu->ItemAt(i)) {
      item->CloseSubMenu();
      item->SetSelected(false);
    }
  }
  if (Ctrl* parent = m_subMenu->GetParent()) {
    parent->RemoveChild(m_subMenu);
    parent->Invalidate();
  }
}

VObject* CtrlMenuItem::GetIdentifier() { return m_identifier; }

void CtrlMenuItem::SetIdentifier(VObject* identifier) {
  if (identifier) identifier->Retain();
  if (m_identifier) m_identifier->Release();
  m_identifier = identifier;
}

}  // namespace VCtrl
