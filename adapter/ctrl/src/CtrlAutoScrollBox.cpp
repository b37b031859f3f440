/*
 * Shows a list of texts and images that rises through the box and starts again from below once it
 * has passed. Items are gathered by AddItem or read from XML, and Start measures them and sets a
 * timer. Each tick moves m_offset up by one pixel and asks for a repaint, in which DrawContent
 * lays out the whole list anew from that offset. m_contentHeight is the length of one round: the
 * height of the box plus that of all items.
 */
#include "CtrlAutoScrollBox.h"

#include <new>

#include "CtrlAutoScrollBoxItem.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "PropertyText.h"
#include "VImage.h"
#include "VObjectArray.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_autoScrollBoxRecord{nullptr};

VObject* MakeBox(VClass*) { return new (std::nothrow) CtrlAutoScrollBox(); }

}  // namespace

CtrlAutoScrollBox::CtrlAutoScrollBox(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlAutoScrollBox::StaticClass(), style), m_items(VFoundation::VObjectArray::Create()) {}

CtrlAutoScrollBox::~CtrlAutoScrollBox() {
  m_items->Release();
  if (m_background) m_background->Release();
}

VClass* CtrlAutoScrollBox::StaticClass() {
  return VClass::Obtain(g_autoScrollBoxRecord, {"CtrlAutoScrollBox", &Ctrl::StaticClass, &MakeBox, nullptr, nullptr,
                                                sizeof(CtrlAutoScrollBox)});
}

// Items read from a file do not pass through AddItem, so their heights are added up afterwards.
bool CtrlAutoScrollBox::SerializeAsXML(VFoundation::VXMLFile& file) {
  Ctrl::SerializeAsXML(file);
  file.SerializeObject("itemList", m_items);
  file.SerializeImage("imBackground", &m_background);
  if (file.IsReading()) MeasureContent();
  return true;
}

// The box takes no mouse input; even a move is refused, which the base class would accept.
bool CtrlAutoScrollBox::OnLeftButtonDown(const SPoint&, std::uint32_t) { return false; }
bool CtrlAutoScrollBox::OnLeftButtonUp(const SPoint&, std::uint32_t) { return false; }
bool CtrlAutoScrollBox::OnRightButtonDown(const SPoint&, std::uint32_t) { return false; }
bool CtrlAutoScrollBox::OnRightButtonUp(const SPoint&, std::uint32_t) { return false; }
bool CtrlAutoScrollBox::OnMouseMove(const SPoint&, std::uint32_t) { return false; }
bool CtrlAutoScrollBox::OnDoubleClick(const SPoint&, std::uint32_t) { return false; }

bool CtrlAutoScrollBox::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  const bool created = Ctrl::Create(id, rect, parent, listener);
  m_contentHeight = m_size.height;
  return created;
}

std::int32_t CtrlAutoScrollBox::GetItemCount() const { return m_items->Count(); }

// Gives null for an entry that is not a scroll item, so the loops here check each result.
CtrlAutoScrollBoxItem* CtrlAutoScrollBox::GetItem(std::int32_t index) const {
  return dynamic_cast<CtrlAutoScrollBoxItem*>(m_items->ObjectAtIndex(index));
}

// The box height is included because the first item starts at the bottom edge. A box of 100 with
// three items of 14 gives 142: at offset -142 the end of the list, 100 + 42, stands exactly at the
// top edge.
void CtrlAutoScrollBox::MeasureContent() {
  m_contentHeight = m_size.height;
  for (std::int32_t i = 0; i < m_items->Count(); ++i)
    if (CtrlAutoScrollBoxItem* item = GetItem(i)) m_contentHeight += item->Height();
}

void CtrlAutoScrollBox::AddTextItem(const char* text, const VColour& colour, std::int32_t alignment) {
  auto* line = new VString(text ? text : "");
  auto* item = new CtrlAutoScrollBoxItem(line, colour, alignment);
  // The item keeps its own reference to the string, so the one from `new` is given back.
  line->Release();
  AddItem(item, true);
}

// With `release` the caller hands over its reference, as AddTextItem does with a new item. The
// height is read before that, since the item may be gone afterwards if the list did not take it.
void CtrlAutoScrollBox::AddItem(CtrlAutoScrollBoxItem* item, bool release) {
  if (!item) return;
  if (m_items->AddObject(item)) m_contentHeight += item->Height();
  if (release) item->Release();
}

void CtrlAutoScrollBox::RemoveAllItems() { m_items->RemoveAllObjects(); }

// Measures again, since items or size may have changed since the last count. The timer needs a
// root above the box, and its id is m_id, which must stay the same until Stop. The offset is kept,
// so a stopped box goes on from where it was.
void CtrlAutoScrollBox::Start(std::int32_t intervalMs) {
  MeasureContent();
  StartTimer(m_id, intervalMs, this);
}

void CtrlAutoScrollBox::Stop() { StopTimer(m_id, this); }

void CtrlAutoScrollBox::SetBackgroundImage(VFoundation::VImage* image) { ReplaceRetained(m_background, image); }

bool CtrlAutoScrollBox::OnTimer(std::int32_t id) {
  if (id != m_id) return false;
  --m_offset;
  // With a content height of 142 the offset runs from 0 to -141; the next step starts the round
  // again at 0, with the first item just below the visible part.
  if (-m_offset >= m_contentHeight) m_offset = 0;
  Invalidate();
  return true;
}

void CtrlAutoScrollBox::DrawContent(IGraphicsContext& context) {
  Draw(context, 0, kDepthHighest);
  const std::int32_t w = m_size.width;
  context.SaveState();
  context.ClipRect(0, 0, w, m_size.height);
  if (m_background) {
    // The image is stretched to the size of the box. Without one, the white ground is painted only
    // if there is a style and it does not turn default drawing off.
    context.DrawImage(m_background, 0, 0, w, m_size.height, 0, 0, m_background->GetWidth(), m_background->GetHeight());
  } else if (m_style && !m_style->HasFlag(kStyleNoDefaultDrawing)) {
    context.FillRect(0, 0, w, m_size.height, kWhite);
  }
  // The offset moves the origin, so the items below are laid out as if nothing had scrolled; the
  // clip set before keeps them inside the box.
  context.MoveOrigin(0, m_offset);
  context.SetFont(GetDefaultFont());
  std::int32_t y = m_size.height;
  for (std::int32_t i = 0; i < m_items->Count(); ++i) {
    CtrlAutoScrollBoxItem* item = GetItem(i);
    if (!item) continue;
    const std::int32_t alignment = item->GetAlignment();
    if (item->IsImage()) {
      auto* image = dynamic_cast<VImage*>(item->GetObject());
      if (!image) continue;
      const std::int32_t iw = image->GetWidth();
      // With a width of 200 and an image of 51, centred gives 100 - 25 = 75 and right gives 149.
      // An image wider than the box gets a negative x when aligned right and is clipped on the
      // left.
      const std::int32_t x = alignment == kScrollAlignCentre  ? w / 2 - iw / 2
                             : alignment == kScrollAlignRight ? w - iw
                                                              : 0;
      context.DrawImage(image, x, y);
    } else if (auto* text = dynamic_cast<VString*>(item->GetObject())) {
      if (alignment == kScrollAlignCentre) {
        // The line height of 14 is the size GetDefaultFont creates its font with.
        context.DrawTextCentred(0, y, w, 14, text->CString(), item->GetColour());
      } else if (alignment == kScrollAlignRight) {
        SSize extent;
        context.GetTextExtent(text->CString(), extent);
        context.DrawText(w - extent.width, y, text->CString(), item->GetColour());
      } else {
        context.DrawText(0, y, text->CString(), item->GetColour());
      }
    }
    y += item->Height();
  }
  context.MoveOrigin(0, -m_offset);
  context.RestoreState();
}

}  // namespace VCtrl
