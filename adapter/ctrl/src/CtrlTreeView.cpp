/*
 * Shows a tree as a scrolling list of indented rows, with a slider and two buttons in a strip on
 * the right. m_first is the visible index of the top row and m_visibleRows the number of rows that
 * fit; drawing, clicks and scrolling all work from these two. The slider and buttons report to
 * this view as their listener, and OnEvent turns their events into a new m_first. Keys and the
 * mouse wheel are passed to these same children instead of scrolling directly. After a change of
 * the row count or of m_first by other means than the slider, UpdateSlider has to run so that the
 * thumb follows.
 */
#include "CtrlTreeView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "CtrlTreeViewStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "VColour.h"
#include "VTree.h"
#include "win/input.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_treeViewRecord{nullptr};

VObject* MakeTreeView(VClass*) { return new (std::nothrow) CtrlTreeView(); }

constexpr std::int32_t kIndent = 8;
constexpr std::int32_t kSliderWidth = 16;
constexpr std::int32_t kButtonHeight = 18;

enum ChildId : std::int32_t { kSliderId = 1, kUpId = 2, kDownId = 3 };

CtrlTreeViewStyle* TreeStyle(CtrlStyle* style) { return dynamic_cast<CtrlTreeViewStyle*>(style); }

}  // namespace

CtrlTreeView::CtrlTreeView(CtrlStyle* style, VClass* record)
    : CtrlView(record ? record : CtrlTreeView::StaticClass(), style) {
  // A style of another kind, or none, is accepted: the children are then made without a style.
  CtrlTreeViewStyle* tree = TreeStyle(style);
  m_slider = new CtrlSlider(tree ? tree->GetSliderStyle() : nullptr);
  m_up = new CtrlButton(tree ? tree->GetUpButtonStyle() : nullptr);
  m_up->SetText("^");
  m_down = new CtrlButton(tree ? tree->GetDownButtonStyle() : nullptr);
  m_down->SetText("v");
}

CtrlTreeView::~CtrlTreeView() {
  // The view holds its own reference to each child from the constructor on, apart from any the
  // parent link made in Create may hold.
  m_slider->Release();
  m_up->Release();
  m_down->Release();
}

VClass* CtrlTreeView::StaticClass() {
  return VClass::Obtain(g_treeViewRecord,
                        {"CtrlTreeView", &Ctrl::StaticClass, &MakeTreeView, nullptr, nullptr, sizeof(CtrlTreeView)});
}

bool CtrlTreeView::SerializeAsXML(VFoundation::VXMLFile& file) { return Ctrl::SerializeAsXML(file); }

void CtrlTreeView::SetModel(VObject* model) {
  // Anything but a tree is turned down and the present model stays; null is let through and clears
  // it. GetTree relies on this check for its unchecked cast.
  if (model && !dynamic_cast<VFoundation::VTree*>(model)) return;
  CtrlView::SetModel(model);
}

VFoundation::VTree* CtrlTreeView::GetTree() { return static_cast<VFoundation::VTree*>(GetModel()); }

std::int32_t CtrlTreeView::CountRows() {
  VFoundation::VTree* tree = GetTree();
  return tree ? tree->CountVisibleNodes() : 0;
}

bool CtrlTreeView::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  // Counts whole rows only: a height of 100 with rows of 16 gives 6. m_rowHeight must not be 0 by
  // now.
  m_visibleRows = rect.size.height / m_rowHeight;
  const bool created = Ctrl::Create(id, rect, parent, listener);
  const std::int32_t w = m_size.width;
  const std::int32_t h = m_size.height;
  // The strip is shared out from the top: with a height of 200 the slider takes 0 to 164, the up
  // button 164 to 182 and the down button 182 to 200. The second "this" makes the view the
  // listener, without which OnEvent would get nothing from them.
  m_slider->Create(kSliderId, {{w - kSliderWidth, 0}, {kSliderWidth, h - 2 * kButtonHeight}}, this, this);
  m_up->Create(kUpId, {{w - kSliderWidth, h - 2 * kButtonHeight}, {kSliderWidth, kButtonHeight}}, this, this);
  m_down->Create(kDownId, {{w - kSliderWidth, h - kButtonHeight}, {kSliderWidth, kButtonHeight}}, this, this);
  m_slider->SetFloatValue(0.0f);
  UpdateSlider();
  return created;
}

void CtrlTreeView::UpdateSlider() {
  const std::int32_t n = CountRows();
  // The thumb shows the share of rows in view: 5 of 20 gives 0.25. An empty tree gets a full
  // thumb, which also avoids dividing by 0.
  m_slider->SetThumbProportion(n < 1 ? 1.0f : static_cast<float>(m_visibleRows) / static_cast<float>(n));
  const std::int32_t c = n - m_visibleRows;
  if (c > 0) {
    m_slider->SetFloatValue(static_cast<float>(m_first) / static_cast<float>(c));
  } else {
    // All rows fit, so a leftover scroll offset would only hide the first ones.
    m_first = 0;
    m_slider->SetFloatValue(0.0f);
  }
}

void CtrlTreeView::DrawItem(IGraphicsContext& context, const SRect& rect, VObject* object) {
  auto* text = dynamic_cast<VString*>(object);
  // Content that isn't a string draws nothing.
  if (!text) return;
  context.SetFont(GetDefaultFont());
  context.DrawText(rect.origin.x, rect.origin.y, text->CString(), kBlack);
}

void CtrlTreeView::SetTreeStyle(CtrlStyle* style) {
  SetStyle(style);
  // The children change only if the new style is a tree view style; with any other they keep the
  // styles they have.
  if (CtrlTreeViewStyle* tree = TreeStyle(style)) {
    m_down->SetStyle(tree->GetDownButtonStyle());
    m_up->SetStyle(tree->GetUpButtonStyle());
    m_slider->SetStyle(tree->GetSliderStyle());
  }
}

void CtrlTreeView::DrawContent(IGraphicsContext& context) {
  const std::int32_t sliderWidth = m_slider->GetSize().width;
  // The text takes the side the slider leaves free: if the slider stands at x = 0 the text starts
  // to its right, otherwise at the left edge. OnLeftButtonDown uses this area too, so it tests
  // clicks against the layout last drawn.
  m_textArea = {{m_slider->GetPosition().x == 0 ? sliderWidth : 0, 0},
                {std::max(0, m_size.width - sliderWidth), m_size.height}};
  if (VFoundation::VTree* tree = GetTree()) {
    const std::int32_t rows = std::min(m_visibleRows, tree->CountVisibleNodes());
    m_clip = m_textArea;
    context.SaveState();
    context.ClipRect(m_clip.origin.x, m_clip.origin.y, m_clip.size.width, m_clip.size.height);
    for (std::int32_t i = 0; i < rows; ++i) {
      const std::int32_t y0 = i * m_rowHeight + 4;
      std::int32_t depth = 0;
      VObject* object = tree->NodeAtVisibleIndex(m_first + i, &depth);
      if (!object) continue;
      // Each level moves a row 8 to the right. At depth 2, with the text area at 0, xb is 17: a
      // subtree's text starts at 19, a leaf's at 22, and the box covers 9 to 17.
      const std::int32_t xb = m_textArea.origin.x + depth * kIndent + 1;
      auto* subtree = dynamic_cast<VFoundation::VTree*>(object);
      // A subtree's label is its content, while a leaf is its own label. Where neither gives an
      // object, the empty string below stands in, so DrawItem isn't handed null.
      VObject* content = subtree ? subtree->GetContent() : dynamic_cast<VString*>(object);
      const std::int32_t textX = xb + (subtree ? 2 : 5);
      DrawItem(context, {{textX, y0 + 1}, {m_textArea.size.width - textX, m_rowHeight - 1}},
               content ? content : VString::EmptyString());
      m_box = {{xb - kIndent, y0 + 3}, {9, 9}};
      const std::int32_t bx = m_box.origin.x;
      const std::int32_t by = m_box.origin.y;
      if (subtree) {
        context.FillRect(m_box, kWhite);
        context.FrameRect(m_box, kBlack);
        context.DrawLine(bx + 2, by + 4, bx + 7, by + 4, kBlack);
        // The horizontal stroke alone is a minus; this one makes it a plus, the sign for a node
        // that can be opened.
        if (subtree->IsCollapsed()) context.DrawLine(bx + 4, by + 2, bx + 4, by + 7, kBlack);
      } else {
        context.DrawLine(bx + 4, y0, bx + 4, y0 + m_rowHeight, kGrey);
      }
      // Carries the vertical lines of the outer levels through this row, one step of kIndent to
      // the left each time. Depth 3 draws two, depth 1 none.
      for (std::int32_t k = 1; k < depth; ++k)
        context.DrawLine(bx + 4 - kIndent * k, y0, bx + 4 - kIndent * k, y0 + m_rowHeight, kGrey);
    }
    // Lifts the clip to the text area, so that what is drawn below can reach the strip with the
    // slider and buttons.
    context.RestoreState();
  }
  if (!m_style) context.FrameRect(m_textArea, kBlack);
  Draw(context, 0, kDepthHighest);
}

bool CtrlTreeView::OnLeftButtonDown(const SPoint& point, std::uint32_t) {
  if (!IsEnabled()) return false;
  VFoundation::VTree* tree = GetTree();
  if (!tree) return true;
  const std::int32_t row = (point.y - 2) / m_rowHeight;
  const std::int32_t n = tree->CountVisibleNodes();
  // A click below the last row that is filled or fits changes nothing.
  if (row < 0 || row >= m_visibleRows || row >= n) return true;
  std::int32_t depth = 0;
  VObject* object = tree->NodeAtVisibleIndex(row + m_first, &depth);
  // Only the part up to the row's indent, where the box is drawn, opens or closes a node: at depth
  // 2 that is x up to 16. Further right the click hits the label, and the result is false if there
  // is a node.
  if (point.x > m_textArea.origin.x + depth * kIndent) return object == nullptr;
  if (auto* subtree = dynamic_cast<VFoundation::VTree*>(object)) {
    if (subtree->IsCollapsed()) {
      subtree->Expand();
    } else {
      subtree->Collapse();
    }
  }
  // A collapse may leave fewer rows than the first row shown: hold it at the last
  // position, and let the thumb follow the new row count.
  m_first = std::min(m_first, std::max(0, tree->CountVisibleNodes() - m_visibleRows - 1));
  UpdateSlider();
  Invalidate();
  return true;
}

bool CtrlTreeView::OnLeftButtonUp(const SPoint&, std::uint32_t) { return false; }
bool CtrlTreeView::OnRightButtonDown(const SPoint&, std::uint32_t) { return false; }
bool CtrlTreeView::OnRightButtonUp(const SPoint&, std::uint32_t) { return false; }
bool CtrlTreeView::OnDoubleClick(const SPoint&, std::uint32_t) { return false; }

bool CtrlTreeView::OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) {
  return m_slider->OnMouseWheel(point, delta, modifiers);
}

bool CtrlTreeView::OnKeyDown(std::int32_t key, std::uint32_t) {
  // Plays a full click on a button, so that keys take the same way through OnEvent as the mouse,
  // with the same limits. A page is one click for each visible row.
  auto press = [](CtrlButton* button, std::int32_t times) {
    for (std::int32_t i = 0; i < times; ++i) {
      button->OnLeftButtonDown({0, 0}, 0);
      button->OnLeftButtonUp({0, 0}, 0);
    }
  };
  switch (key) {
    case win::VK_PRIOR:
      press(m_up, m_visibleRows);
      return true;
    case win::VK_NEXT:
      press(m_down, m_visibleRows);
      return true;
    case win::VK_UP:
      press(m_up, 1);
      return true;
    case win::VK_DOWN:
      press(m_down, 1);
      return true;
    default:
      return false;
  }
}

std::int32_t CtrlTreeView::OnEvent(CtrlEvent* event) {
  if (!event || !event->source) return 0;
  // Passed on unchanged, so the listener sees the child, not this view, as the source.
  if (event->type == kEventMouseEntered || event->type == kEventMouseLeft) {
    if (m_listener) m_listener->OnEvent(event);
    return 0;
  }
  if (event->type != kEventActivated) return 0;
  const std::int32_t last = std::max(0, CountRows() - m_visibleRows - 1);
  switch (event->source->GetId()) {
    case kSliderId: {
      // Rounds to the nearest row: with last at 14, a slider value of 0.3 gives 4.2 and so row 4.
      // UpdateSlider isn't called in this case, as it would write a value computed from whole rows
      // back into a slider the user is moving.
      const auto first = static_cast<std::int32_t>(std::floor(m_slider->GetFloatValue() * last + 0.5));
      if (first != m_first) {
        m_first = first;
        Invalidate();
      }
      break;
    }
    case kUpId:
      if (m_first > 0) --m_first;
      UpdateSlider();
      Invalidate();
      break;
    case kDownId:
      if (m_first < last) ++m_first;
      UpdateSlider();
      Invalidate();
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace VCtrl
