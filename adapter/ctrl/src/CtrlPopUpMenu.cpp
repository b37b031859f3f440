/*
 * Shows a list of CtrlMenuItem rows at a given point and lets the user pick one by moving and
 * releasing the mouse. Popup sizes and places the menu and takes the mouse capture; OnMouseMove
 * selects the row under the pointer, or starts a timer that scrolls while the pointer is above or
 * below the rows. A release goes through Close, which tells the listener whether the choice
 * changed. m_firstShown and m_shownCount describe the visible window of rows, and m_selected is an
 * index into the whole list, not into that window.
 */
#include "CtrlPopUpMenu.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "CtrlMenuItem.h"
#include "CtrlPopUpMenuStyle.h"
#include "CtrlRoot.h"
#include "CtrlTextBoxStyle.h"
#include "IGraphicsContext.h"
#include "VColour.h"
#include "VImage.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_popUpMenuRecord{nullptr};
// Marks the selected item of a menu without a style.
VColour* g_highlight = nullptr;

constexpr std::uint32_t kSharedHighlight = 15777984;  // red 192, green 192, blue 240
constexpr std::int16_t kOpenDepth = 20;
constexpr const char* kNothing = "<null>";

VObject* MakePopUpMenu(VClass*) { return new (std::nothrow) CtrlPopUpMenu(); }

void MakeHighlight(VClass*) {
  if (!g_highlight) g_highlight = new VColour(kSharedHighlight);
}

void ReleaseHighlight(VClass*) {
  if (g_highlight) g_highlight->Release();
  // Cleared so that MakeHighlight can create the colour anew, and so that DrawContent falls back
  // to red instead of using a released one.
  g_highlight = nullptr;
}

// The item's text clipped to rect moved by (dx, dy), its image at the rect's top (at
// imageX when there is a text), or "<null>" for an item with neither.
void DrawItem(IGraphicsContext& context, CtrlMenuItem* item, const SRect& rect, std::int32_t dx, std::int32_t dy,
              std::int32_t imageX, const VColour& colour) {
  const char* text = item ? item->GetText().CString() : nullptr;
  const bool hasText = text && text[0] != '\0';
  VFoundation::VImage* image = item ? item->GetImage() : nullptr;
  if (hasText) context.DrawTextInRect(dx, dy, text, colour, rect);
  if (image) context.DrawImage(image, hasText ? imageX : rect.origin.x, rect.origin.y);
  if (!hasText && !image) context.DrawTextInRect(dx, dy, kNothing, colour, rect);
}

}  // namespace

CtrlPopUpMenu::CtrlPopUpMenu(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlPopUpMenu::StaticClass(), style) {
  // The same id also names the scroll timer in StartTimer and StopTimer.
  m_id = kMenuId;
}

CtrlPopUpMenu::~CtrlPopUpMenu() = default;

VClass* CtrlPopUpMenu::StaticClass() {
  return VClass::Obtain(g_popUpMenuRecord, {"CtrlPopUpMenu", &Ctrl::StaticClass, &MakePopUpMenu, &MakeHighlight,
                                            &ReleaseHighlight, sizeof(CtrlPopUpMenu)});
}

CtrlPopUpMenuStyle* CtrlPopUpMenu::MenuStyle() const { return dynamic_cast<CtrlPopUpMenuStyle*>(m_style); }

bool CtrlPopUpMenu::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  SRect frame = rect;
  if (frame.size.width < 0) frame.size.width = 0;
  return Ctrl::Create(id, frame, parent, listener);
}

std::int32_t CtrlPopUpMenu::GetItemCount() const { return const_cast<CtrlPopUpMenu*>(this)->m_items.Count(); }

CtrlMenuItem* CtrlPopUpMenu::ItemAt(std::int32_t index) const {
  // An index outside the list gives null, which callers rely on: ItemText passes the null on and
  // DrawItem shows "<null>".
  if (index < 0 || index >= GetItemCount()) return nullptr;
  return static_cast<CtrlMenuItem*>(const_cast<CtrlPopUpMenu*>(this)->m_items.ObjectAtIndex(index));
}

void CtrlPopUpMenu::AddItem(const char* text, std::int32_t id, VFoundation::VImage* image) {
  auto* item = new CtrlMenuItem(text, image);
  item->SetId(id);
  m_items.AddObject(item);
  // The list keeps the item from here on; this gives up the reference from its creation.
  item->Release();
}

void CtrlPopUpMenu::RemoveAllItems() {
  m_items.RemoveAllObjects();
  m_shownCount = 0;
  m_firstShown = 0;
  m_selected = 0;
}

void CtrlPopUpMenu::PullBackFirstShown() {
  const std::int32_t count = GetItemCount();
  // Keeps the window of rows from running past the end: with 10 items, 4 shown and the first at 8,
  // it moves back to 6. If fewer items exist than are shown, it starts at 0.
  if (m_firstShown + m_shownCount > count) m_firstShown = std::max(0, count - m_shownCount);
}

bool CtrlPopUpMenu::SelectIndex(std::int32_t index) {
  // A bad index changes nothing. A good one also becomes the first row shown, as far as the end of
  // the list allows.
  if (index < 0 || index >= GetItemCount()) return false;
  m_selected = index;
  m_firstShown = index;
  PullBackFirstShown();
  return true;
}

const char* CtrlPopUpMenu::ItemText(std::int32_t index) {
  CtrlMenuItem* item = ItemAt(index);
  return item ? item->GetText().CString() : nullptr;
}

const char* CtrlPopUpMenu::SelectedText() { return ItemText(m_selected); }

bool CtrlPopUpMenu::SetListener(ICtrlListener* listener) {
  m_listener = listener;
  return true;
}

void CtrlPopUpMenu::Popup(const SPoint& point, std::int32_t maximum, Ctrl* parent, ICtrlListener* listener,
                          std::int32_t ownerHeight) {
  m_entered = false;
  m_openSize = m_size;
  const std::int32_t count = GetItemCount();
  // A negative maximum shows nothing rather than a negative number of rows.
  std::int32_t n = maximum != 0 ? std::clamp(maximum, 0, count) : count;
  // Rows grow to fit the tallest image, less one pixel: an image 21 high needs rows of at least
  // 20. The height is never lowered here, so it carries over to later openings.
  for (std::int32_t i = 0; i < count; ++i)
    if (VFoundation::VImage* image = ItemAt(i)->GetImage())
      m_itemHeight = std::max(m_itemHeight, image->GetHeight() - 1);
  m_shownCount = n;
  std::int32_t height = std::max(0, n * m_itemHeight);
  if (m_size.width != 0 && n != 0) {
    n = std::min(n, count);
    // Two pixels are left free above and below the rows: 5 rows of 16 make 84, and the frame gets
    // one more, 85.
    height = n * m_itemHeight + 4;
  }
  m_depth = kOpenDepth;
  SPoint at = point;
  // The menu has no parent yet: the root below it is the parent's.
  if (CtrlRoot* root = parent ? parent->GetRoot() : nullptr) {
    const SRect bounds = root->GetFrame();
    // A menu that would cross the root's lower edge opens upwards instead, clear of its owner. At
    // y 580 with height 84, owner height 20 and a lower edge of 600, 664 is too far down, so it
    // moves to 580 - 84 - 20 = 476. An ownerHeight of -1 means there is no owner to clear.
    if (at.y + height > bounds.origin.y + bounds.size.height)
      at.y = at.y - height - (ownerHeight != -1 ? ownerHeight : 0);
  }
  m_openedAt = at;
  m_openSize = {m_size.width, height + 1};
  Create(m_id, {at, m_openSize}, parent, listener);
  // With the capture the menu also gets moves and releases outside its frame, which scrolling and
  // closing by a click elsewhere depend on.
  SetCaptureCtrl(this);
  Invalidate();
  if (m_selected >= 0 && m_selected < count) {
    m_firstShown = m_selected;
    PullBackFirstShown();
  }
  // Kept for the release handlers, which report a choice only if the selection differs from this
  // one.
  m_selectionAtOpening = m_selected;
}

bool CtrlPopUpMenu::OnLeftButtonDown(const SPoint&, std::uint32_t) { return true; }

bool CtrlPopUpMenu::Close(std::int32_t type, const SPoint& point, std::uint32_t modifiers) {
  StopTimer(m_id, this);
  SetCaptureCtrl(nullptr);
  Invalidate();
  m_depth = 0;
  m_autoScrolling = false;
  // The listener is called last, after timer, capture and depth are put back, and nothing of the
  // menu is touched afterwards. This method does not take the menu off its parent.
  if (m_listener) {
    CtrlEvent* event = GetSharedEvent(this, type, static_cast<std::int32_t>(modifiers));
    event->x = point.x;
    event->y = point.y;
    m_listener->OnEvent(event);
  }
  return true;
}

bool CtrlPopUpMenu::OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) {
  const bool outside = !PointInRect(point, {{0, 0}, m_size});
  // kEventActivated stands for a changed choice made inside the menu. A release outside, or on the
  // row that was selected at opening, is reported as a plain button release.
  return Close(outside || m_selected == m_selectionAtOpening ? kEventLeftButtonUp : kEventActivated, point, modifiers);
}

bool CtrlPopUpMenu::OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) {
  const bool outside = !PointInRect(point, {GetAbsolutePosition(), m_size});
  return Close(outside || m_selected == m_selectionAtOpening ? kEventRightButtonUp : kEventActivated, point, modifiers);
}

bool CtrlPopUpMenu::OnMouseMove(const SPoint& point, std::uint32_t) {
  if (m_flags & kCtrlReportsMouseOver) ReportMouseOver(nullptr);
  if (PointInRect(point, {{0, 0}, m_size})) m_entered = true;
  // Until the pointer has been inside once, moves are ignored. Otherwise a pointer still resting
  // on the owner would count as above or below the rows and start the scrolling.
  if (!m_entered) return true;
  // Floor is needed above the first row: with rows of 16, y 0 gives -2 / 16 and so row -1, where
  // integer division would give 0. Inside, y 20 gives 18 / 16 and so row 1.
  const auto row = static_cast<std::int32_t>(std::floor(static_cast<double>(point.y - 2) / m_itemHeight));
  m_pointerRow = row;
  if (row + m_firstShown == m_selected) return true;
  if (row >= 0 && row < m_shownCount) {
    m_selected = row + m_firstShown;
    Invalidate();
    return true;
  }
  // The further out the pointer, the faster the scrolling: row -1 gives a step of 1 and row -7
  // gives 7 / 3 + 1 = 3. Below a window of 5 rows, row 8 gives 3 / 3 + 1 = 2.
  m_scrollStep = row < 0 ? -row / 3 + 1 : std::abs(row - m_shownCount) / 3 + 1;
  // The step follows each move, but the timer is started once; the flag is cleared when scrolling
  // hits an end or the menu closes.
  if (!m_autoScrolling) {
    StartTimer(m_id, kScrollIntervalMs, this);
    m_autoScrolling = true;
  }
  return true;
}

bool CtrlPopUpMenu::OnTimer(std::int32_t) {
  const std::int32_t count = GetItemCount();
  if (m_pointerRow < 0) {
    m_firstShown -= m_scrollStep;
    // Scrolling up selects the top visible row. A step past the start is cut to 0 and ends the
    // scrolling.
    m_selected = m_firstShown;
    if (m_firstShown < 0) {
      m_firstShown = 0;
      m_selected = 0;
      m_autoScrolling = false;
      Invalidate();
      return false;
    }
    Invalidate();
    return true;
  }
  // With the pointer back on the rows the timer idles but keeps running, so leaving them again
  // resumes scrolling without a new start.
  if (m_pointerRow < m_shownCount) return true;
  m_firstShown += m_scrollStep;
  // Scrolling down selects the bottom visible row. With 10 items, 4 shown, the first at 5 and a
  // step of 2, this gives 7 + 4 - 1 = 10, past the end, so the window goes to 6 and the selection
  // to 9.
  m_selected = m_firstShown + m_shownCount - 1;
  if (m_selected >= count) {
    m_firstShown = std::max(0, count - m_shownCount);
    m_selected = count - 1;
    m_autoScrolling = false;
    Invalidate();
    return false;
  }
  Invalidate();
  return true;
}

void CtrlPopUpMenu::DrawContent(IGraphicsContext& context) {
  CtrlPopUpMenuStyle* style = MenuStyle();
  const VColour white(255, 255, 255, 255), black(0, 0, 0, 255), red(255, 0, 0, 255);
  const std::int32_t w = m_size.width, h = m_size.height;
  context.FillRect(0, 0, w, h, style ? style->GetFillColour() : white);
  context.FrameRect(0, 0, w, h, style ? style->GetBorderColour() : black);
  context.SetFont(style ? style->GetFont() : GetDefaultFont());
  const VColour& text = style ? style->GetTextColour() : black;
  const VColour& highlight = style ? style->GetHighlightColour() : (g_highlight ? *g_highlight : red);
  for (std::int32_t b = 0; b < m_shownCount; ++b) {
    // The offset of 2 must match the one that OnMouseMove subtracts, or the highlighted row would
    // not be the one under the pointer.
    const SRect rect{{2, b * m_itemHeight + 2}, {std::max(0, w - 4), m_itemHeight}};
    const std::int32_t index = b + m_firstShown;
    if (index == m_selected) context.FillRect(rect, highlight);
    CtrlMenuItem* item = ItemAt(index);
    // Held while drawn: nothing may take it away mid-way.
    if (item) item->Retain();
    // Beside a text the image is set to the right, ending 4 pixels before the edge: a width of 100
    // and an image of 16 give x 80.
    const std::int32_t imageX = item && item->GetImage() ? w - 4 - item->GetImage()->GetWidth() : 0;
    DrawItem(context, item, rect, 2, -1, imageX, text);
    if (item) item->Release();
  }
  // A small triangle in the corner shows that there are more rows beyond the window: one pointing
  // up at the top, one pointing down at the bottom.
  if (m_firstShown > 0) {
    const std::int32_t xs[] = {w - 6, w - 3, w - 9}, ys[] = {2, 7, 7};
    context.FillPolygon(xs, ys, 3, red);
  }
  if (m_firstShown + m_shownCount < GetItemCount()) {
    const std::int32_t xs[] = {w - 6, w - 3, w - 9}, ys[] = {h - 2, h - 7, h - 7};
    context.FillPolygon(xs, ys, 3, red);
  }
}

bool CtrlPopUpMenu::DrawSelection(IGraphicsContext& context, Ctrl* owner) {
  CtrlPopUpMenuStyle* style = MenuStyle();
  const VColour white(255, 255, 255, 255), black(0, 0, 0, 255);
  CtrlMenuItem* item = ItemAt(m_selected);
  SRect rect;
  VColour text = black;
  std::int32_t dx = 4, dy = -1;
  context.SetFont(style ? style->GetFont() : GetDefaultFont());
  // With an owner, the selection fills the owner's area in the owner's own colours, as in a closed
  // drop-down box. Without one, it is drawn as a single row of the menu in the menu's style.
  if (owner) {
    rect = {{0, 0}, owner->GetSize()};
    auto* ownerStyle = dynamic_cast<CtrlTextBoxStyle*>(owner->GetStyle());
    // An owner whose style has kStyleNoDefaultDrawing keeps its own background; text and image are
    // still drawn over it.
    if (!(owner->GetStyle() && owner->GetStyle()->HasFlag(kStyleNoDefaultDrawing))) {
      context.FillRect(rect, ownerStyle ? ownerStyle->GetBackgroundColour() : white);
      context.FrameRect(rect, ownerStyle ? ownerStyle->GetBorderColour() : black);
    }
    if (ownerStyle) text = ownerStyle->GetTextColour();
    dx = 2;
    dy = 1;
  } else {
    rect = {{4, 0}, {m_size.width - 8, m_itemHeight}};
    context.FillRect(rect, style ? style->GetFillColour() : white);
    context.FrameRect(rect, style ? style->GetBorderColour() : black);
    if (style) text = style->GetTextColour();
  }
  // Beside a text the image starts at the middle of the rectangle here, not at its right edge as
  // in the open list.
  DrawItem(context, item, rect, dx, dy, rect.origin.x + rect.size.width / 2, text);
  return true;
}

}  // namespace VCtrl
