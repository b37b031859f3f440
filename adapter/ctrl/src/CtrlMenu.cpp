#include "CtrlMenu.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "CtrlMenuItem.h"
#include "CtrlScrollPanel.h"
#include "CtrlSlider.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "VColour.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_menuRecord{nullptr};

VObject* MakeMenu(VClass*) { return new (std::nothrow) CtrlMenu(); }

// A scroll offset in pixels, held to what an int carries whatever the slider holds.
std::int32_t ScrollOffset(float value, std::int32_t range) {
  const double offset = std::trunc(static_cast<double>(value) * range);
  if (!(offset == offset)) return 0;
  return static_cast<std::int32_t>(std::clamp(offset, -1.0e9, 1.0e9));
}

}  // namespace

CtrlMenu::CtrlMenu(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlMenu::StaticClass(), style),
      m_scrollPanel(new CtrlScrollPanel()),
      m_scrollBar(new CtrlSlider()) {
  m_scrollPanel->SetName("scrollPanel");
  m_scrollBar->SetName("scrollBar");
  // Children of the menu from the start: a sub-menu is made only when it opens, yet its rows
  // belong to its form before that.
  m_scrollBar->Create(kScrollBarId, {}, this, this);
  m_scrollBar->SetEnabled(false);
  m_scrollBar->SetVisible(false);
  m_scrollBar->SetFloatValue(0.0f);
  m_scrollPanel->Create(-1, {}, this, this);
}

CtrlMenu::~CtrlMenu() {
  if (m_selectedItem) m_selectedItem->Release();
  m_scrollBar->Release();
  m_scrollPanel->Release();
}

VClass* CtrlMenu::StaticClass() {
  return VClass::Obtain(g_menuRecord, {"CtrlMenu", &Ctrl::StaticClass, &MakeMenu, nullptr, nullptr, sizeof(CtrlMenu)});
}

std::int32_t CtrlMenu::RowsHeight() { return ItemCount() * kRowHeight; }

bool CtrlMenu::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  const bool made = Ctrl::Create(id, rect, parent, listener);
  const std::int32_t w = m_size.width;
  const std::int32_t h = m_size.height;
  m_scrollBar->Create(kScrollBarId, {{w - kScrollBarWidth, 0}, {kScrollBarWidth, h}}, this, this);
  m_scrollBar->SetEnabled(false);
  m_scrollBar->SetVisible(false);
  m_scrollBar->SetFloatValue(0.0f);
  // Without a scroll bar the rows span the whole menu: a strip kept for the bar would clip
  // the sub-menu arrows and the right edge of the selection. The bar narrows them again.
  m_scrollPanel->Create(-1, {{0, 0}, {w, h}}, this, this);
  SetRowWidths(w);
  LayOut();
  return made;
}

void CtrlMenu::LayOut() {
  // No style offers fitting the menu to its rows, so a menu always scrolls.
  ResizeScrollPanel();
  UpdateScrollBar();
  m_scrollPanel->Invalidate();
}

void CtrlMenu::ResizeScrollPanel() {
  const SRect frame = m_scrollPanel->GetFrame();
  m_scrollPanel->SetFrame(frame.origin.x, frame.origin.y, frame.size.width, std::max(0, RowsHeight()));
}

void CtrlMenu::UpdateScrollBar() {
  if (RowsHeight() > std::max(0, m_size.height))
    ShowScrollBar();
  else
    HideScrollBar();
  if (m_scrollBar->IsEnabled()) {
    // The rows go back to the top with the bar, so that both tell the same.
    m_scrollPanel->ResetScroll();
    m_scrollBar->SetFloatValue(0.0f);
    m_scrollBar->Invalidate();
  }
}

void CtrlMenu::ShowScrollBar() {
  const std::int32_t w = m_size.width;
  const std::int32_t h = m_size.height;
  if (!m_scrollBar->IsEnabled()) {
    m_scrollBar->SetEnabled(true);
    m_scrollBar->SetVisible(true);
    m_scrollBar->SetFrame(w - kScrollBarWidth, 0, kScrollBarWidth, h);
    // A menu not yet given its frame has no room beside the bar: no negative widths.
    const std::int32_t rowWidth = std::max(0, w - kScrollBarWidth);
    m_scrollPanel->SetFrame(0, 0, rowWidth, m_scrollPanel->GetSize().height);
    SetRowWidths(rowWidth);
  }
  m_scrollBar->SetThumbProportion(static_cast<float>(h) / static_cast<float>(RowsHeight()));
}

void CtrlMenu::HideScrollBar() {
  if (!m_scrollBar->IsEnabled()) return;
  m_scrollBar->SetEnabled(false);
  m_scrollBar->SetVisible(false);
  m_scrollBar->SetFloatValue(0.0f);
  m_scrollBar->Invalidate();
  m_scrollPanel->SetFrame(0, 0, m_size.width, m_scrollPanel->GetSize().height);
  SetRowWidths(m_size.width);
}

void CtrlMenu::SetRowWidths(std::int32_t width) {
  VFoundation::VObjectArrayTmpl<Ctrl>* rows = m_scrollPanel->GetChildren();
  if (!rows) return;
  for (std::int32_t i = 0; i < rows->Count(); ++i) {
    auto* row = static_cast<Ctrl*>(rows->ObjectAtIndex(i));
    if (row) row->SetFrame(0, row->GetPosition().y, width, row->GetSize().height);
  }
}

void CtrlMenu::Renumber() {
  VFoundation::VObjectArrayTmpl<Ctrl>* rows = m_scrollPanel->GetChildren();
  if (!rows) return;
  const std::int32_t width = m_scrollPanel->GetSize().width;
  for (std::int32_t i = 0; i < rows->Count(); ++i) {
    auto* row = static_cast<Ctrl*>(rows->ObjectAtIndex(i));
    if (!row) continue;
    row->SetId(i);
    row->SetFrame(0, i * kRowHeight, width, row->GetSize().height);
  }
}

void CtrlMenu::CloseSubMenus() {
  for (std::int32_t i = 0; i < ItemCount(); ++i)
    if (CtrlMenuItem* item = ItemAt(i)) item->CloseSubMenu();
}

void CtrlMenu::AddItem(CtrlMenuItem* item) {
  if (!item) return;
  m_scrollPanel->ResetScroll();
  const std::int32_t n = ItemCount();
  // As wide as the rows already there: with the scroll bar shown that is w - 10.
  item->Create(n, {{0, n * kRowHeight}, {m_scrollPanel->GetSize().width, kRowHeight}}, m_scrollPanel, this);
  LayOut();
}

void CtrlMenu::RemoveItemAt(std::int32_t index) {
  m_scrollPanel->ResetScroll();
  if (Ctrl* row = m_scrollPanel->FindChildById(index)) m_scrollPanel->RemoveChild(row);
  Renumber();
  LayOut();
}

void CtrlMenu::RemoveAllItems() {
  m_scrollPanel->RemoveAllChildren();
  LayOut();
}

std::int32_t CtrlMenu::GetSelectedId() { return m_selectedId; }

Ctrl* CtrlMenu::GetSelectedItem() { return m_selectedItem; }

std::int32_t CtrlMenu::ItemCount() {
  VFoundation::VObjectArrayTmpl<Ctrl>* rows = m_scrollPanel->GetChildren();
  return rows ? rows->Count() : 0;
}

CtrlMenuItem* CtrlMenu::ItemAt(std::int32_t index) {
  if (index < 0 || index >= ItemCount()) return nullptr;
  return dynamic_cast<CtrlMenuItem*>(static_cast<Ctrl*>(m_scrollPanel->GetChildren()->ObjectAtIndex(index)));
}

void CtrlMenu::ResetLayout() {
  m_scrollBar->SetEnabled(false);
  m_scrollBar->SetVisible(false);
  m_scrollBar->SetFloatValue(0.0f);
  m_scrollBar->Invalidate();
  m_scrollPanel->ResetScroll();
  m_scrollPanel->SetFrame(0, 0, m_size.width, m_scrollPanel->GetSize().height);
  SetRowWidths(m_size.width);
  CloseSubMenus();
  FitToItems();
}

void CtrlMenu::FitToItems() {
  const std::int32_t height = std::max(0, RowsHeight());
  m_scrollPanel->SetFrame(0, 0, m_size.width, height);
  SetFrame(m_position.x, m_position.y, m_size.width, height);
  if (m_parent) m_parent->Invalidate();
}

void CtrlMenu::SetMenuFrame(const SRect& rect) {
  SetFrame(rect);
  CloseSubMenus();
  // Hidden whole, so that the bar comes back in the new frame or stays away when the rows
  // now fit.
  HideScrollBar();
  ResizeScrollPanel();
  UpdateScrollBar();
  m_scrollPanel->Invalidate();
}

void CtrlMenu::DrawContent(IGraphicsContext& context) {
  Draw(context, 0, kDepthHighest);
  context.FrameRect(0, 0, m_size.width, m_size.height, kBlack);
}

std::int32_t CtrlMenu::OnEvent(CtrlEvent* event) {
  if (!event || !event->source) return 0;
  Ctrl* source = event->source;
  if (source->GetId() == kScrollBarId) {
    m_scrollPanel->ScrollTo(0, ScrollOffset(m_scrollBar->GetFloatValue(), RowsHeight() - m_size.height));
    Invalidate();
    return 0;
  }
  if (event->type != kEventActivated) return 0;
  // Copied first: the report below reuses the shared event.
  const std::int32_t value = event->value;
  const std::int32_t x = event->x;
  const std::int32_t y = event->y;
  Ctrl* chosen = source;
  m_selectedId = source->GetId();
  if (auto* subMenu = dynamic_cast<CtrlMenu*>(source)) {
    chosen = subMenu->GetSelectedItem();
    m_selectedId = subMenu->GetSelectedId();
  }
  if (chosen) chosen->Retain();
  if (m_selectedItem) m_selectedItem->Release();
  m_selectedItem = chosen;
  Retain();
  if (m_listener) {
    CtrlEvent* report = GetSharedEvent(this, kEventActivated, value);
    report->x = x;
    report->y = y;
    m_listener->OnEvent(report);
  }
  Invalidate();
  Release();
  return 0;
}

bool CtrlMenu::SerializeAsXML(VFoundation::VXMLFile& file) {
  if (file.IsWriting()) {
    m_scrollPanel->ResetScroll();
    m_scrollBar->SetFloatValue(0.0f);
    return Ctrl::SerializeAsXML(file);
  }
  RemoveAllItems();
  RemoveAllChildren();
  Ctrl::SerializeAsXML(file);
  AdoptParts();
  m_scrollPanel->ResetScroll();
  m_scrollBar->SetEnabled(true);
  HideScrollBar();
  LayOut();
  return true;
}

void CtrlMenu::AdoptParts() {
  if (auto* panel = dynamic_cast<CtrlScrollPanel*>(FindChildByName("scrollPanel", false))) {
    panel->Retain();
    m_scrollPanel->Release();
    m_scrollPanel = panel;
  }
  if (auto* bar = dynamic_cast<CtrlSlider*>(FindChildByName("scrollBar", false))) {
    bar->Retain();
    m_scrollBar->Release();
    m_scrollBar = bar;
  }
  m_scrollBar->Create(kScrollBarId, m_scrollBar->GetFrame(), this, this);
  m_scrollPanel->Create(-1, m_scrollPanel->GetFrame(), this, this);
  // The rows of the form report to the menu and carry their row index as id.
  if (VFoundation::VObjectArrayTmpl<Ctrl>* rows = m_scrollPanel->GetChildren()) {
    for (std::int32_t i = 0; i < rows->Count(); ++i)
      if (auto* row = static_cast<Ctrl*>(rows->ObjectAtIndex(i))) row->SetListener(this);
  }
  Renumber();
}

}  // namespace VCtrl
