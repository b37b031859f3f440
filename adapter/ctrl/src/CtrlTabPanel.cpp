/*
 * Shows one of several pages below a strip of tab buttons. All pages stay in m_pages, but only the
 * selected one is a child of the panel; m_current and m_selected record which. Create places the
 * strip and goes through RebuildAndShow to BuildTabs and SelectPage. Later a tab button reports to
 * the panel as its listener, and OnEvent turns the button's id back into a page index for
 * SelectPage.
 */
#include "CtrlTabPanel.h"

#include <new>

#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlPanel.h"
#include "CtrlTabPanelStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_tabPanelRecord{nullptr};

// The nothrow form gives null when there is no memory for the panel itself; the strip and page
// list are allocated by the constructor with plain new, which can still throw.
VObject* MakeTabPanel(VClass*) { return new (std::nothrow) CtrlTabPanel(); }

// Every tab button of every tab panel shares it: no images, cursor or flags, so a tab
// toggles and reports on the press. The process keeps its own reference for good.
CtrlButtonStyle* SharedTabButtonStyle() {
  static CtrlButtonStyle* shared = new CtrlButtonStyle(nullptr, nullptr, nullptr, nullptr, 0);
  return shared;
}

}  // namespace

CtrlTabPanel::CtrlTabPanel(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlTabPanel::StaticClass(), style),
      m_strip(new CtrlPanel()),
      m_pages(new VFoundation::VObjectArrayTmpl<CtrlPanel>()) {}

CtrlTabPanel::~CtrlTabPanel() {
  m_strip->Release();
  m_pages->Release();
}

VClass* CtrlTabPanel::StaticClass() {
  return VClass::Obtain(g_tabPanelRecord,
                        {"CtrlTabPanel", &Ctrl::StaticClass, &MakeTabPanel, nullptr, nullptr, sizeof(CtrlTabPanel)});
}

bool CtrlTabPanel::SerializeAsXML(VFoundation::VXMLFile& file) { return Ctrl::SerializeAsXML(file); }

// The panel claims no mouse input for itself. Switching tabs comes in through OnEvent, from the
// buttons.
bool CtrlTabPanel::OnLeftButtonDown(const SPoint&, std::uint32_t) { return false; }
bool CtrlTabPanel::OnLeftButtonUp(const SPoint&, std::uint32_t) { return false; }
bool CtrlTabPanel::OnRightButtonDown(const SPoint&, std::uint32_t) { return false; }
bool CtrlTabPanel::OnRightButtonUp(const SPoint&, std::uint32_t) { return false; }
bool CtrlTabPanel::OnDoubleClick(const SPoint&, std::uint32_t) { return false; }
bool CtrlTabPanel::OnMouseWheel(const SPoint&, float, std::uint32_t) { return false; }

std::int32_t CtrlTabPanel::TabHeight() const {
  if (auto* style = dynamic_cast<CtrlTabPanelStyle*>(m_style)) return style->GetTabHeight();
  return 15;
}

std::int32_t CtrlTabPanel::GetPageCount() const { return m_pages->Count(); }

CtrlPanel* CtrlTabPanel::GetPage(std::int32_t index) const {
  return static_cast<CtrlPanel*>(m_pages->ObjectAtIndex(index));
}

CtrlButton* CtrlTabPanel::GetTabButton(std::int32_t index) const {
  return dynamic_cast<CtrlButton*>(m_strip->FindChildById(kFirstTabId + index));
}

// Children are drawn first, so the frame and the line under the tabs lie on top of them. The
// no-default-drawing flag drops only those lines, not the children.
void CtrlTabPanel::DrawContent(IGraphicsContext& context) {
  Draw(context, 0, kDepthHighest);
  if (m_style && m_style->HasFlag(kStyleNoDefaultDrawing)) return;
  context.FrameRect(0, 0, m_size.width, m_size.height, kBlack);
  const std::int32_t tab = TabHeight();
  context.DrawLine(0, tab, m_size.width, tab, kBlack);
}

bool CtrlTabPanel::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  const std::int32_t tab = TabHeight();
  const std::int32_t w = rect.size.width;
  const std::int32_t h = rect.size.height;
  // The panel is placed before its parts, because BuildTabs divides m_size.width and the strip and
  // pages become children of this control.
  const bool created = Ctrl::Create(id, rect, parent, listener);
  // Both areas are relative to the panel. With a 200 by 100 rectangle and the fallback tab height
  // of 15, the strip gets 200 by 15 at the top and the pages get 200 by 85 starting at y 15.
  m_pageArea = {{0, tab}, {w, h - tab}};
  m_stripArea = {{0, 0}, {w, tab}};
  m_strip->Create(1, m_stripArea, this, this);
  RebuildAndShow();
  return created;
}

void CtrlTabPanel::RebuildAndShow() {
  // A negative m_selected means no page has been chosen yet, and the first one is tried. With no
  // pages at all SelectPage turns the index down.
  const std::int32_t shown = m_selected < 0 ? 0 : m_selected;
  // Building the tabs takes every page out of the children, the shown one too: it is
  // put back, so a panel placed again or given another page keeps showing its page.
  m_current = nullptr;
  BuildTabs();
  Invalidate();
  SelectPage(shown);
}

void CtrlTabPanel::BuildTabs() {
  const std::int32_t n = m_pages->Count();
  if (n == 0) return;
  // The early return above keeps this from dividing by zero. The division drops the remainder:
  // three tabs in 100 pixels are 33 wide each and leave one pixel free on the right.
  const std::int32_t width = m_size.width / n;
  const std::int32_t tab = TabHeight();
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t id = kFirstTabId + i;
    CtrlButton* button = dynamic_cast<CtrlButton*>(m_strip->FindChildById(id));
    if (button) {
      // A button found in the strip is only borrowed, while a new one comes with a reference.
      // Taking one here makes the Release at the end of the loop right for both.
      button->Retain();
    } else {
      button = new CtrlButton(SharedTabButtonStyle());
    }
    CtrlPanel* page = GetPage(i);
    if (page) {
      // Placed and at once taken out again: the page thereby gets its id and frame, which
      // SelectPage reads back when it shows the page. Its own listener is passed along so that
      // placing it does not replace it.
      page->Create(id, m_pageArea, this, page->GetListener());
      RemoveChild(page);
    }
    button->SetText(page ? page->GetName()->CString() : "???");
    button->Create(id, {{i * width, 0}, {width, tab}}, m_strip, this);
    button->Release();
  }
}

void CtrlTabPanel::SelectPage(std::int32_t index) {
  if (index < 0 || index >= m_pages->Count()) return;
  CtrlPanel* page = GetPage(index);
  if (page == m_current) {
    if (CtrlButton* button = GetTabButton(index)) button->SetPressed(true, false);
  }
  // The old page leaves before the new one enters, so two pages are never children together.
  if (m_current) RemoveChild(m_current);
  m_current = page;
  if (page) page->Create(page->GetId(), page->GetFrame(), this, page->GetListener());
  m_selected = index;
  // Makes the tabs exclude each other: with three pages and index 1 the buttons are set to up,
  // down, up.
  for (std::int32_t i = 0; i < m_pages->Count(); ++i) {
    if (CtrlButton* button = GetTabButton(i)) button->SetPressed(i == index, false);
  }
  Invalidate();
}

// A page added before the panel has a parent is only collected, and Create builds its tab later.
// Afterwards each addition rebuilds the strip, since every tab becomes narrower.
void CtrlTabPanel::AddPage(CtrlPanel* page) {
  if (!page || !m_pages->AddObject(page)) return;
  if (m_parent) RebuildAndShow();
}

std::int32_t CtrlTabPanel::OnEvent(CtrlEvent* event) {
  if (!event || event->type != kEventActivated || !event->source) return 0;
  // The strip also reports to this listener and has id 1, and ids outside the tab range are sorted
  // out by the bounds check. The third tab has id kFirstTabId + 2 and so selects page 2.
  const std::int32_t index = event->source->GetId() - kFirstTabId;
  if (index >= 0 && index < m_pages->Count()) SelectPage(index);
  return 0;
}

}  // namespace VCtrl
