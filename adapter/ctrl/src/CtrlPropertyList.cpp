/*
 * Shows a dictionary as rows of two text boxes, key on the left and value on the right, with a
 * slider that scrolls when there are more entries than rows. Create builds a fixed set of rows,
 * and UpdateRows refills them from m_first on. Edits and slider moves come back through OnEvent
 * because the list is the listener of its own children. A changed or dropped value goes into the
 * dictionary first, and then Report tells the list's own listener which row it was.
 */
#include "CtrlPropertyList.h"

#include <algorithm>
#include <new>

#include "CtrlSlider.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "PropertyText.h"
#include "Truncate.h"
#include "VColour.h"
#include "VDictionary.h"
#include "VImage.h"
#include "VPoint.h"
#include "VValue.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_propertyListRecord{nullptr};

VObject* MakeList(VClass*) { return new (std::nothrow) CtrlPropertyList(); }

// Every property list's value boxes share it: one click edits, grey behind the text.
// The process keeps its own reference for good.
CtrlTextBoxStyle* SharedValueStyle() {
  static CtrlTextBoxStyle* shared = new CtrlTextBoxStyle(
      VColour(0, 0, 0, 255), VColour(0, 0, 0, 255), VColour(192, 192, 192, 255), VColour(0, 0, 0, 255), nullptr,
      nullptr, nullptr, 0, kTextBoxEditable | kTextBoxSingleClickEdit);
  return shared;
}

// The value as the text its row shows; null for classes a row does not show.
VString* ValueText(VObject* value) {
  if (auto* text = dynamic_cast<VString*>(value)) {
    auto* copy = new VString();
    copy->SetString(text->CString());
    return copy;
  }
  if (auto* colour = dynamic_cast<VFoundation::VColour*>(value)) return colour->GetTextValue();
  if (auto* tagged = dynamic_cast<VFoundation::VValue*>(value)) return tagged->GetTextValue();
  if (auto* point = dynamic_cast<VFoundation::VPoint*>(value)) return point->GetTextValue();
  return nullptr;
}

}  // namespace

CtrlPropertyList::CtrlPropertyList(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlPropertyList::StaticClass(), style),
      m_slider(new CtrlSlider()),
      m_names(new VFoundation::VObjectArrayTmpl<CtrlTextBox>()),
      m_values(new VFoundation::VObjectArrayTmpl<CtrlTextBox>()) {
  SharedValueStyle();
}

CtrlPropertyList::~CtrlPropertyList() {
  m_slider->Release();
  if (m_dictionary) m_dictionary->Release();
  m_names->Release();
  m_values->Release();
}

VClass* CtrlPropertyList::StaticClass() {
  return VClass::Obtain(g_propertyListRecord, {"CtrlPropertyList", &Ctrl::StaticClass, &MakeList, nullptr, nullptr,
                                               sizeof(CtrlPropertyList)});
}

CtrlTextBox* CtrlPropertyList::GetNameBox(std::int32_t row) const {
  return static_cast<CtrlTextBox*>(m_names->ObjectAtIndex(row));
}

CtrlTextBox* CtrlPropertyList::GetValueBox(std::int32_t row) const {
  return static_cast<CtrlTextBox*>(m_values->ObjectAtIndex(row));
}

bool CtrlPropertyList::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  const bool created = Ctrl::Create(id, rect, parent, listener);
  const std::int32_t w = m_size.width;
  const std::int32_t h = m_size.height;
  m_slider->Create(1, {{w - kSliderWidth, 0}, {kSliderWidth, h}}, this, this);
  m_slider->SetFloatValue(0.0f);
  m_first = 0;
  const std::int32_t column = (w - kSliderWidth) / 2;
  // Only whole rows count: a height of two and a half rows gives 2, and a list lower than one row
  // has none.
  m_rows = std::max(0, h / kRowHeight);
  // The arrays name the children to remove, so they are emptied only after the old boxes have left
  // the list.
  RemoveChildren(m_names);
  RemoveChildren(m_values);
  m_names->RemoveAllObjects();
  m_values->RemoveAllObjects();
  for (std::int32_t i = 0; i < m_rows; ++i) {
    auto* name = new CtrlTextBox();
    auto* value = new CtrlTextBox(SharedValueStyle());
    m_names->AddObject(name);
    m_values->AddObject(value);
    name->Create(kFirstNameId + i, {{0, kRowHeight * i}, {column, kRowHeight}}, this, this);
    value->Create(kFirstValueId + i, {{column, kRowHeight * i}, {column, kRowHeight}}, this, this);
    // The arrays keep the boxes from here on; this gives up the reference from construction.
    name->Release();
    value->Release();
  }
  // A dictionary given before the list was placed shows in the new rows.
  if (m_dictionary) UpdateRows();
  return created;
}

void CtrlPropertyList::SetDictionary(VFoundation::VDictionary* dictionary) {
  ReplaceRetained(m_dictionary, dictionary);
  // The first entry and the slider go back to the start together, or the slider would point at a
  // different part of the dictionary than the rows show.
  m_first = 0;
  m_slider->SetFloatValue(0.0f);
  UpdateRows();
}

void CtrlPropertyList::UpdateRows() {
  for (std::int32_t i = 0; i < m_rows; ++i) {
    CtrlTextBox* name = GetNameBox(i);
    CtrlTextBox* value = GetValueBox(i);
    if (!name || !value) continue;
    if (!m_dictionary) {
      name->SetText("");
      value->SetText("");
      continue;
    }
    // Row i shows entry m_first + i, so with m_first at 3 the top row holds the fourth entry.
    const std::int32_t e = m_first + i;
    if (e >= m_dictionary->Count()) continue;
    VObject* key = m_dictionary->KeyAtIndex(e);
    VObject* stored = m_dictionary->ObjectAtIndex(e);
    if (!key || !stored) {
      name->SetText("");
      value->SetText("");
      continue;
    }
    VString* text = ValueText(stored);
    if (!text) continue;
    auto* keyText = dynamic_cast<VString*>(key);
    name->SetText(keyText ? keyText->CString() : "");
    value->SetText(text->CString());
    text->Release();
  }
  Invalidate();
}

void CtrlPropertyList::DrawContent(IGraphicsContext& context) {
  // The children are drawn first so that the frame lies over their edges.
  Draw(context, 0, kDepthHighest);
  context.FrameRect(0, 0, m_size.width, m_size.height, kBlack);
}

// Gives -1 for a control that is not a value box, which is how OnEvent passes over events from the
// name boxes.
std::int32_t CtrlPropertyList::ValueRow(Ctrl* source) const {
  for (std::int32_t i = 0; i < m_values->Count(); ++i)
    if (GetValueBox(i) == source) return i;
  return -1;
}

void CtrlPropertyList::Report(std::int32_t row, const SPoint& point) {
  if (!m_listener) return;
  CtrlEvent* event = GetSharedEvent(this, kEventActivated, 0);
  event->x = point.x;
  event->y = point.y;
  // The row number travels in the reserved field; it counts visible rows, not dictionary entries.
  event->reserved = row;
  m_listener->OnEvent(event);
}

// An edit ended by Escape sends another event type, so the type test drops it and the dictionary
// keeps its value.
std::int32_t CtrlPropertyList::OnEvent(CtrlEvent* event) {
  if (!event || event->type != kEventActivated || !event->source) return 0;
  const SPoint point{event->x, event->y};
  if (event->source == m_slider) {
    const std::int32_t count = m_dictionary ? m_dictionary->Count() : 0;
    // The slider value scales the number of entries that do not fit. With 10 entries and 4 rows,
    // 0.5 gives 0.5 * 6 = 3, so entries 3 to 6 show. If all entries fit, the result is 0.
    m_first = Truncate(m_slider->GetFloatValue() * std::max(0, count - m_rows));
    UpdateRows();
    return 0;
  }
  const std::int32_t row = ValueRow(event->source);
  if (row < 0 || !m_dictionary) return 0;
  VString key;
  // The name box's text serves as the key, so the entry is looked up by what the row shows and not
  // by its index.
  key.SetString(GetNameBox(row)->GetText().CString());
  const char* typed = GetValueBox(row)->GetText().CString();
  VObject* stored = FindProperty(m_dictionary, key.CString());
  // The class of the stored value decides how the typed text is taken. A string is replaced by a
  // new object, while a colour, tagged value or point is changed in place. If no entry is found
  // nothing is stored, but the listener still hears of the row.
  if (dynamic_cast<VString*>(stored)) {
    auto* replacement = new VString();
    replacement->SetString(typed);
    m_dictionary->SetObjectForKey(replacement, &key);
    replacement->Release();
  } else if (auto* colour = dynamic_cast<VFoundation::VColour*>(stored)) {
    colour->SetTextValue(typed);
  } else if (auto* tagged = dynamic_cast<VFoundation::VValue*>(stored)) {
    VString text;
    text.SetString(typed);
    tagged->SetTextValue(text);
  } else if (auto* at = dynamic_cast<VFoundation::VPoint*>(stored)) {
    at->SetTextValue(typed);
  }
  Report(row, point);
  return 0;
}

bool CtrlPropertyList::OnDropFiles(const SPoint& point, std::uint32_t, VObject* object) {
  auto* dropped = dynamic_cast<VString*>(object);
  if (!dropped) return false;
  std::int32_t row = -1;
  for (std::int32_t i = 0; i < m_values->Count() && row < 0; ++i) {
    CtrlTextBox* box = GetValueBox(i);
    // The point is relative to the list and the hit test wants it relative to the box. For a box
    // at (100, 40), a drop at (130, 45) tests (30, 5).
    const SPoint inside{point.x - box->GetPosition().x, point.y - box->GetPosition().y};
    if (box->HitTest(inside)) row = i;
  }
  if (row < 0) return false;
  VString key;
  key.SetString(GetNameBox(row)->GetText().CString());
  auto* path = new VString();
  path->SetString(dropped->CString());
  if (m_relativePaths) {
    VString* folder = VFoundation::VImage::GetImageFolder();
    VString rest;
    // With the image folder "/img", a dropped "/img/a/b.png" first becomes "/a/b.png" and then
    // "a/b.png". A path outside the folder, such as "/srv/b.png", is stored whole.
    if (folder && folder->Length() > 0 && path->StripPrefix(folder->CString(), rest)) {
      path->SetString(rest.CString());
      // Then the separator after the folder; only here, as every absolute path on this
      // platform starts with one and a path elsewhere keeps all of itself.
      if (path->StripPrefix("/", rest)) path->SetString(rest.CString());
    }
  }
  GetValueBox(row)->SetText(path->CString());
  if (m_dictionary) m_dictionary->SetObjectForKey(path, &key);
  // The dictionary holds its own reference, so this one is given up whether or not a dictionary
  // was there to take the path.
  path->Release();
  Report(row, point);
  return true;
}

}  // namespace VCtrl
