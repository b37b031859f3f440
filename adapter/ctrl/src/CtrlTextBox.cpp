/*
 * Shows a string in a box and lets the user edit it through a popup edit box that text boxes
 * share. Depending on the style flags, a click or a double click leads to BeginEdit, which lays
 * the popup over the box, and EndEdit makes the popup give the box up again. Text set through
 * SetText has to pass AcceptText before it is stored and the box is redrawn. Create works out the
 * text area that DrawContent uses, so it has to run before the first drawing.
 */
#include "CtrlTextBox.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "CtrlTextBoxStyle.h"
#include "IGraphicsContext.h"
#include "NumberText.h"
#include "VColour.h"
#include "VImage.h"
#include "VMouseCursor.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_textBoxRecord{nullptr};

VObject* MakeTextBox(VClass*) { return new (std::nothrow) CtrlTextBox(); }

// Handed to the class record in StaticClass. The popup and the default style belong to no single
// box, so no box's destructor frees them; this does.
void FinishTextBoxes(VClass*) {
  CtrlPopupEditBox::Discard();
  CtrlTextBoxStyle::ReleaseSharedDefault();
}

constexpr std::int32_t kInset = 2;
constexpr std::size_t kIntTextLength = 16;

}  // namespace

CtrlTextBox::CtrlTextBox(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlTextBox::StaticClass(), nullptr), m_value(new VString()) {
  SetStyle(style ? style : CtrlTextBoxStyle::SharedDefault());
}

CtrlTextBox::~CtrlTextBox() {
  // The popup may still be working for this box, so it has to let go before the box and its string
  // are gone.
  EndEdit();
  m_value->Release();
}

VClass* CtrlTextBox::StaticClass() {
  return VClass::Obtain(g_textBoxRecord, {"CtrlTextBox", &Ctrl::StaticClass, &MakeTextBox, nullptr, &FinishTextBoxes,
                                          sizeof(CtrlTextBox)});
}

CtrlTextBoxStyle* CtrlTextBox::GetTextBoxStyle() const { return dynamic_cast<CtrlTextBoxStyle*>(m_style); }

// With the single-click flag the press opens the editor and the listener hears nothing of it.
// Without the flag the press goes to the listener, and a box that is disabled or has no listener
// returns false.
bool CtrlTextBox::OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) {
  if (m_style && m_style->HasFlag(kTextBoxSingleClickEdit)) {
    if (!IsEnabled()) return false;
    BeginEdit();
    return true;
  }
  if (!IsEnabled() || !m_listener) return false;
  CtrlEvent* event = GetSharedEvent(this, kEventLeftButtonDown, static_cast<std::int32_t>(modifiers));
  event->x = point.x;
  event->y = point.y;
  m_listener->OnEvent(event);
  return true;
}

bool CtrlTextBox::OnLeftButtonUp(const SPoint&, std::uint32_t) { return true; }

bool CtrlTextBox::OnMouseMove(const SPoint& point, std::uint32_t modifiers) {
  if (CtrlTextBoxStyle* style = GetTextBoxStyle(); style && style->GetCursor())
    VFoundation::VMouseCursor::SetCurrent(style->GetCursor());
  return Ctrl::OnMouseMove(point, modifiers);
}

// Editing needs both the editable flag and an enabled box; in every other case the double click
// goes to the listener, if there is one.
bool CtrlTextBox::OnDoubleClick(const SPoint& point, std::uint32_t modifiers) {
  if (m_style && m_style->HasFlag(kTextBoxEditable) && IsEnabled()) {
    BeginEdit();
  } else if (m_listener) {
    CtrlEvent* event = GetSharedEvent(this, kEventDoubleClick, static_cast<std::int32_t>(modifiers));
    event->x = point.x;
    event->y = point.y;
    m_listener->OnEvent(event);
  }
  return true;
}

void CtrlTextBox::DrawContent(IGraphicsContext& context) {
  CtrlTextBoxStyle* style = GetTextBoxStyle();
  const VColour black(0, 0, 0, 255);
  if (!m_style) {
    context.FillRect(0, 0, m_size.width, m_size.height, VColour(255, 255, 255, 255));
    context.FrameRect(0, 0, m_size.width, m_size.height, black);
  } else if (style && !style->HasFlag(kTextBoxNoBackground) && !style->HasFlag(kStyleNoDefaultDrawing)) {
    if (style->GetBackgroundImage()) {
      context.DrawImage(style->GetBackgroundImage(), 0, 0);
    } else {
      context.FillRect(0, 0, m_size.width, m_size.height, style->GetBackgroundColour());
      context.FrameRect(0, 0, m_size.width, m_size.height, style->GetBorderColour());
    }
  }
  context.SetFont(style && style->GetFont() ? style->GetFont() : GetDefaultFont());
  VColour colour = style ? style->GetTextColour() : black;
  // Grey replaces the style's own text colour only when the style asks for it, so a disabled box
  // without this flag looks the same as an enabled one.
  if (m_style && m_style->HasFlag(kTextBoxGreyOutDisabled) && !IsEnabled()) colour = VColour(128, 128, 128, 255);
  if (m_style && m_style->HasFlag(kTextBoxCenteredText)) {
    context.DrawTextCentred(m_textArea, m_value->CString(), colour);
  } else {
    // The text starts 2 x inset from the left edge, and the clip moves with it: its right
    // edge is kept at the box's, so a long text never spills over the neighbours.
    const SPoint at = m_textArea.origin;
    const std::int32_t right = std::min(at.x + m_textArea.size.width, m_size.width);
    const SRect clip{at, {std::max(0, right - 2 * at.x), m_textArea.size.height}};
    context.DrawTextInRect(at.x, at.y, m_value->CString(), colour, clip);
  }
}

bool CtrlTextBox::SetParent(Ctrl* parent) {
  // The popup was placed for the old parent's window and position, so an edit can't go on across
  // the move.
  if (m_editing) EndEdit();
  return Ctrl::SetParent(parent);
}

bool CtrlTextBox::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  const bool made = Ctrl::Create(id, rect, parent, listener);
  const bool bare = m_style && m_style->HasFlag(kTextBoxNoBackground) && m_style->HasFlag(kStyleNoDefaultDrawing);
  const std::int32_t inset = bare ? 0 : kInset;
  // A styled box gives up the inset on the left only, an unstyled one on both sides: a width of
  // 100 leaves 98 or 96. A bare style, with neither background nor default drawing, has no inset
  // and keeps all 100. A box narrower than its inset gets width 0, not a negative one.
  const std::int32_t width = m_size.width - (m_style ? inset : 2 * inset);
  m_textArea = {{inset, 0}, {width < 0 ? 0 : width, m_size.height}};
  return made;
}

void CtrlTextBox::SetEnabled(bool enabled) {
  if (IsEnabled() == enabled) return;
  // The edit ends before the box is disabled, so that no popup stays open over a box that takes no
  // input.
  if (!enabled) EndEdit();
  Ctrl::SetEnabled(enabled);
  Invalidate();
}

std::int32_t CtrlTextBox::GetIntValue() {
  // As atoi reads it, but a number beyond the 32-bit range stops at its end instead of
  // wrapping (atoi leaves that undefined).
  const long value = std::strtol(m_value->CString(), nullptr, 10);
  return static_cast<std::int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

const char* CtrlTextBox::GetStringValue() { return m_value->CString(); }

void CtrlTextBox::SetStringValue(VString* value) {
  if (value) SetText(value->CString());
}

VString& CtrlTextBox::GetText() { return *m_value; }

// AcceptText sees the pointer as it came, null included, so an override has to cope with null.
// Only afterwards does null become an empty string. A refused text leaves the old one in place and
// causes no redraw.
bool CtrlTextBox::SetText(const char* text) {
  if (!AcceptText(text)) return false;
  m_value->SetString(text ? text : "");
  Invalidate();
  return true;
}

bool CtrlTextBox::AcceptText(const char*) { return true; }

void CtrlTextBox::SetIntText(std::int32_t value) {
  // The longest 32-bit number, -2147483648, has 11 characters and so fits within kIntTextLength.
  SetText(FormatInteger(value, static_cast<std::int32_t>(kIntTextLength), false).CString());
}

bool CtrlTextBox::BeginEdit() {
  m_editing = true;
  CtrlPopupEditBox* popup = CtrlPopupEditBox::Shared();
  CtrlPopupEditBox::SetCommitFlag(true);
  popup->SetCommitOnFocusLoss(m_style && m_style->HasFlag(kTextBoxCommitOnFocusLoss));
  CtrlRoot* root = GetRoot();
  // A box that isn't below a root has no window to show the popup in. It still counts as editing,
  // and the result is still true.
  if (!root) return true;
  // Taken before Show, which may move the focus and so lose the window that had it.
  CtrlPopupEditBox::SavePreviousFocus(root->GetPreviousFocusWindow());
  const SRect rect{{m_absolute.x, m_absolute.y + 1}, m_size};
  popup->Show(rect, root->GetWindow(), this);
  return true;
}

void CtrlTextBox::EndEdit() {
  m_editing = false;
  CtrlPopupEditBox::Abandon(this);
}

}  // namespace VCtrl
