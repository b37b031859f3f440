/*
 * Joins a text box, which shows the current choice, to a pop-up menu that holds the items and the
 * selected index. A press opens the menu under the box; the menu reports back to OnEvent, which
 * closes it, copies the chosen text to the face and passes the event on as the combo box's own.
 * Selecting by index or by matching text updates menu and face together.
 */
#include "CtrlComboBox.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CtrlMenuItem.h"
#include "CtrlPopUpMenu.h"
#include "CtrlRoot.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_comboBoxRecord{nullptr};

VObject* MakeComboBox(VClass*) { return new (std::nothrow) CtrlComboBox(); }

}  // namespace

CtrlComboBox::CtrlComboBox(CtrlStyle* textBoxStyle, CtrlStyle* menuStyle, VClass* record)
    : CtrlTextBox(textBoxStyle, record ? record : CtrlComboBox::StaticClass()), m_menu(new CtrlPopUpMenu(menuStyle)) {
  // Picks in the menu reach OnEvent through this; the destructor has to undo the tie.
  m_menu->SetListener(this);
}

CtrlComboBox::~CtrlComboBox() {
  // An open menu goes with the box: its root must not keep a listener that is gone.
  if (Ctrl* parent = m_menu->GetParent()) parent->RemoveChild(m_menu);
  m_menu->Release();
}

VClass* CtrlComboBox::StaticClass() {
  return VClass::Obtain(g_comboBoxRecord, {"CtrlComboBox", &CtrlTextBox::StaticClass, &MakeComboBox, nullptr, nullptr,
                                           sizeof(CtrlComboBox)});
}

bool CtrlComboBox::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  const bool made = CtrlTextBox::Create(id, rect, parent, listener);
  if (made) {
    const SPoint at = GetAbsolutePosition();
    // The menu gets no parent yet and overlaps the box by one pixel: a box at y = 20 with height
    // 18 puts it at y = 37.
    m_menu->Create(CtrlPopUpMenu::kMenuId, {{at.x, at.y + m_size.height - 1}, m_size}, nullptr, this);
  }
  return made;
}

bool CtrlComboBox::OnLeftButtonDown(const SPoint&, std::uint32_t) {
  if (!IsEnabled()) return false;
  CtrlRoot* root = GetRoot();
  const SPoint at = GetAbsolutePosition();
  const std::int32_t rootY = root ? root->GetPosition().y : 0;
  // The position is made relative to the root's top: a box at y = 120, height 18, in a root at y =
  // 100 gives 38.
  m_menu->Popup({at.x, at.y + m_size.height - rootY}, m_shownItems, root, this, m_size.height);
  return true;
}

// Swallowed, as are moves, so the text box's own mouse handling does not run.
bool CtrlComboBox::OnLeftButtonUp(const SPoint&, std::uint32_t) { return true; }

bool CtrlComboBox::OnMouseMove(const SPoint&, std::uint32_t) { return true; }

void CtrlComboBox::DrawContent(IGraphicsContext& context) {
  if (!m_menu->DrawSelection(context, this)) CtrlTextBox::DrawContent(context);
}

std::int32_t CtrlComboBox::GetIntValue() { return GetSelectedIndex(); }

void CtrlComboBox::SetIntValue(std::int32_t index) { SelectIndex(index); }

void CtrlComboBox::SetStringValue(VString* value) {
  if (!value) return;
  // The face, the list's opening row and the index then all tell the same choice.
  const std::int32_t index = IndexOfText(value->CString());
  if (index >= 0)
    SelectIndex(index);
  else
    SetText(value->CString());
}

std::int32_t CtrlComboBox::OnEvent(CtrlEvent* event) {
  if (!event || !event->source || event->source->GetId() != CtrlPopUpMenu::kMenuId) return 0;
  const std::int32_t type = event->type;
  if (type != kEventLeftButtonUp && type != kEventActivated) return 0;
  // Held: the listener may remove the combo box while the menu's event is being passed on.
  Retain();
  if (CtrlRoot* root = GetRoot()) root->RemoveChild(m_menu);
  if (type == kEventActivated) {
    const char* text = m_menu->SelectedText();
    SetText(text ? text : "");
  }
  // A plain button-up leaves the text alone, yet an enabled box still tells its listener.
  if (type == kEventActivated || IsEnabled()) {
    event->source = this;
    event->type = kEventActivated;
    if (m_listener) m_listener->OnEvent(event);
    Invalidate();
  }
  // Must stay the last use of the object, since it may delete it.
  Release();
  return 0;
}

bool CtrlComboBox::SelectIndex(std::int32_t index) {
  const std::int32_t count = GetItemCount();
  // With 5 items, 9 becomes 4 and -2 becomes 0. The inner max keeps the upper bound from falling
  // to -1 on an empty list, which std::clamp does not allow.
  const std::int32_t clamped = std::clamp(index, 0, std::max(0, count - 1));
  m_menu->SelectIndex(clamped);
  if (const char* text = m_menu->SelectedText()) SetText(text);
  return true;
}

std::int32_t CtrlComboBox::GetSelectedIndex() { return m_menu ? m_menu->GetSelectedIndex() : 0; }

// Compares case-sensitively; of equal texts the first wins, and -1 means none.
std::int32_t CtrlComboBox::IndexOfText(const char* text) {
  if (!text) return -1;
  for (std::int32_t i = 0; i < GetItemCount(); ++i) {
    const char* item = m_menu->ItemText(i);
    if (item && std::strcmp(item, text) == 0) return i;
  }
  return -1;
}

const char* CtrlComboBox::GetSelectedText() { return m_menu->SelectedText(); }

std::int32_t CtrlComboBox::GetItemCount() { return m_menu ? m_menu->GetItemCount() : 0; }

void CtrlComboBox::AddItem(const char* text, VFoundation::VImage* image) {
  m_menu->AddItem(text, GetItemCount(), image);
}

void CtrlComboBox::RemoveAllItems() { m_menu->RemoveAllItems(); }

CtrlPopUpMenu* CtrlComboBox::GetMenu() { return m_menu; }

}  // namespace VCtrl
