/*
 * Shows a scrolling list of text lines with at most one selected, and a slider that appears when
 * the lines outnumber the rows. Three values drive it: m_first is the top line shown, m_rows the
 * number of whole rows that fit, and m_selected the chosen line or -1. Clicks, keys and
 * SetIntValue all go through Select, which scrolls the line into view and can notify the listener.
 * Scrolling from code goes through ScrollTo, which also moves the slider; scrolling by the slider
 * arrives in OnEvent and moves the lines alone.
 */
#include "CtrlListBox.h"

#include <algorithm>
#include <new>

#include "CtrlListBoxStyle.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "Truncate.h"
#include "VCriticalSectionLock.h"
#include "VObjectArray.h"
#include "VString.h"
#include "VText.h"
#include "win/input.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_listBoxRecord{nullptr};

VObject* MakeListBox(VClass*) { return new (std::nothrow) CtrlListBox(); }

const VColour kSelectionGrey(150, 150, 150, 255);

}  // namespace

CtrlListBox::CtrlListBox(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlListBox::StaticClass(), style), m_lines(VFoundation::VObjectArray::Create()) {}

CtrlListBox::~CtrlListBox() {
  if (m_slider) m_slider->Release();
  m_slider = nullptr;
  if (m_lines) m_lines->Release();
  m_lines = nullptr;
}

VClass* CtrlListBox::StaticClass() {
  return VClass::Obtain(g_listBoxRecord,
                        {"CtrlListBox", &Ctrl::StaticClass, &MakeListBox, nullptr, nullptr, sizeof(CtrlListBox)});
}

std::int32_t CtrlListBox::GetLineCount() const { return m_lines ? m_lines->Count() : 0; }

const char* CtrlListBox::GetLineText(std::int32_t index) const {
  auto* line = dynamic_cast<VFoundation::VText*>(m_lines ? m_lines->ObjectAtIndex(index) : nullptr);
  // Null tells the caller that there is no text line at this index.
  return line ? line->GetText() : nullptr;
}

bool CtrlListBox::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  // The slider is made here and not in the constructor, so it takes the slider style of whatever
  // style the box has by now. A second Create keeps the existing slider and only places it again.
  if (!m_slider) {
    auto* style = dynamic_cast<CtrlListBoxStyle*>(m_style);
    m_slider = new CtrlSlider(style ? style->GetSliderStyle() : nullptr);
  }
  Ctrl::Create(id, rect, parent, listener);
  // The box is both parent and listener, so the slider's events reach OnEvent below.
  m_slider->Create(1, {{m_size.width - m_sliderWidth, 0}, {m_sliderWidth, m_size.height}}, this, this);
  m_slider->SetVisible(m_overflow);
  // Only whole rows count: a height of 100 with rows of 15 gives 6. The slider update must follow,
  // since it compares this number with the line count.
  m_rows = m_size.height / m_rowHeight;
  UpdateSlider();
  if (m_style && m_style->HasFlag(kListBoxNoSelection)) m_selected = -1;
  return true;
}

void CtrlListBox::SetSliderWidth(std::int32_t width) {
  m_sliderWidth = width;
  if (m_slider) {
    m_slider->Create(1, {{m_size.width - width, 0}, {width, m_size.height}}, this, this);
    m_slider->SetVisible(m_overflow);
  }
  Invalidate();
}

void CtrlListBox::AddItem(const char* text) {
  if (text) {
    VFoundation::VText* line = VFoundation::VText::CreateInstance();
    line->SetText(text);
    auto* style = dynamic_cast<CtrlListBoxStyle*>(m_style);
    // The colour is copied into the line when it is added, so a later change of style colour does
    // not reach lines already in the list.
    line->SetColour(style ? style->GetTextColour() : kBlack);
    m_lines->AddObject(line);
    line->Release();
    Invalidate();
  }
  // Runs for null text too, which adds nothing but still refreshes the overflow state.
  const std::int32_t count = GetLineCount();
  m_overflow = m_rows < count;
  if (m_slider) m_slider->SetVisible(m_overflow);
  if (m_overflow) {
    m_first = count - m_rows;
    UpdateSlider();
  }
}

void CtrlListBox::ScrollTo(std::int32_t first) {
  ShowFrom(first);
  const std::int32_t hidden = GetLineCount() - m_rows;
  // The test on hidden also prevents a division by zero when the lines exactly fill the rows.
  if (m_slider && hidden > 0) m_slider->SetFloatValue(static_cast<float>(m_first) / static_cast<float>(hidden));
}

void CtrlListBox::ShowFrom(std::int32_t first) {
  const std::int32_t hidden = GetLineCount() - m_rows;
  // The upper bound must be applied before the lower one. With 5 lines in 8 rows hidden is -3, and
  // the second test then lifts the result to 0.
  if (first > hidden) first = hidden;
  if (first < 0) first = 0;
  if (first != m_first) {
    m_first = first;
    Invalidate();
  }
}

void CtrlListBox::UpdateSlider() {
  if (!m_slider) return;
  const std::int32_t count = GetLineCount();
  // With 20 lines and 5 rows the thumb takes a quarter of the track, and a first line of 3 gives
  // the position 3 / 15 = 0.2. An empty list gets a full-length thumb instead of a division by
  // zero.
  const float proportion = count == 0 ? 1.0f : std::min(1.0f, static_cast<float>(m_rows) / static_cast<float>(count));
  m_slider->SetThumbProportion(proportion);
  m_overflow = count > m_rows;
  m_slider->SetFloatValue(m_overflow ? static_cast<float>(m_first) / static_cast<float>(count - m_rows) : 0.0f);
  m_slider->SetVisible(m_overflow);
  Invalidate();
}

bool CtrlListBox::Select(std::int32_t index, bool notify) {
  // A negative index clears the selection and sends no event, even when notify is set.
  if (index < 0) {
    m_selected = -1;
    return true;
  }
  // Too large an index means the last line. On an empty list this gives -1, which equals the
  // cleared selection, so the next test returns before any event.
  if (index >= GetLineCount()) index = GetLineCount() - 1;
  if (index == m_selected) return true;
  m_selected = index;
  std::int32_t first = m_first;
  if (index < first) {
    first = index;
  } else if (index > first + m_rows - 2) {
    first = index - m_rows + 1;
  }
  ScrollTo(std::max(0, first));
  // Sent after m_selected and the scroll position are settled, so a listener asking for
  // GetIntValue gets the new line.
  if (notify) SendEvent(kEventActivated, 0);
  Invalidate();
  return true;
}

void CtrlListBox::RemoveAll() {
  m_lines->RemoveAllObjects();
  ScrollTo(0);
  if (m_selected != -1) {
    m_selected = -1;
    ScrollTo(0);
    Invalidate();
  }
  m_overflow = false;
  if (m_slider) m_slider->SetVisible(false);
  // Needed for the thumb, because ScrollTo leaves the slider alone when no lines are hidden. It
  // now gets full length and position 0.
  UpdateSlider();
}

bool CtrlListBox::OnLeftButtonDown(const SPoint& point, std::uint32_t) {
  if (m_style && m_style->HasFlag(kListBoxNoSelection)) return false;
  if (point.y > 1) Select(m_first + (point.y - 2) / m_rowHeight, true);
  return true;
}

bool CtrlListBox::OnDoubleClick(const SPoint&, std::uint32_t) { return false; }

bool CtrlListBox::OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) {
  return m_slider ? m_slider->OnMouseWheel(point, delta, modifiers) : false;
}

std::int32_t CtrlListBox::GetIntValue() { return m_selected; }

void CtrlListBox::SetIntValue(std::int32_t index) { Select(index, false); }

std::int32_t CtrlListBox::OnEvent(CtrlEvent* event) {
  // Other events, and those from any other source, are ignored, so only the box's own slider can
  // scroll it here.
  if (!event || event->type != kEventActivated || !m_slider || event->source != m_slider) return 0;
  const std::int32_t hidden = std::max(GetLineCount() - m_rows, 0);
  // The slider keeps the user's position: snapping it back to the first line would undo
  // every wheel notch worth less than a line.
  ShowFrom(Truncate(static_cast<double>(m_slider->GetFloatValue()) * hidden));
  return 0;
}

bool CtrlListBox::OnKeyDown(std::int32_t key, std::uint32_t) {
  std::int32_t line = 0;
  switch (key) {
    case win::VK_PRIOR:
      ScrollTo(m_first - m_rows + 1);
      line = m_first;
      break;
    case win::VK_NEXT:
      ScrollTo(m_first + m_rows - 1);
      line = m_first + m_rows - 1;
      break;
    case win::VK_END:
      line = GetLineCount() - 1;
      break;
    case win::VK_HOME:
      line = 0;
      break;
    case win::VK_UP:
      if (m_selected < 1) return true;
      line = m_selected - 1;
      break;
    case win::VK_DOWN:
      if (m_selected >= GetLineCount() - 1) return true;
      line = m_selected + 1;
      break;
    default:
      return false;
  }
  Select(line, true);
  UpdateSlider();
  return true;
}

void CtrlListBox::DrawContent(IGraphicsContext& context) {
  auto* style = dynamic_cast<CtrlListBoxStyle*>(m_style);
  const std::int32_t width = m_size.width;
  const std::int32_t height = m_size.height;
  // A visible slider takes its width from the text area; the maximum keeps a box narrower than its
  // slider from getting a negative clip width.
  const std::int32_t textWidth =
      std::max(0, m_slider && m_slider->IsVisible() ? width - m_slider->GetSize().width : width);
  if (!m_style || !(m_style->HasFlag(kStyleNoDefaultDrawing) || m_style->HasFlag(kListBoxNoBackground)))
    context.FillRect(0, 0, width, height, kWhite);
  context.SetFont(GetDefaultFont());
  context.SaveState();
  context.ClipRect(0, 0, textWidth, height);
  const VColour& selection = style ? style->GetHighlightColour() : kSelectionGrey;
  const bool marking = !m_style || !m_style->HasFlag(kListBoxUnmarkedSelection);
  {
    // Held over the count and the loop, so that code changing the array under the same lock cannot
    // shift the lines in between.
    VFoundation::VCriticalSectionLock lock(m_lines->GetLock());
    const std::int32_t count = m_lines->Count();
    // Rows past the last line show nothing, however tall the box.
    const std::int32_t shown = std::min(m_rows, count - m_first);
    for (std::int32_t i = 0; i < shown; ++i) {
      const std::int32_t line = m_first + i;
      if (line == m_selected && marking) context.FillRect(2, i * m_rowHeight + 2, width - 2, 12, selection);
      if (line < count) {
        if (auto* text = dynamic_cast<VFoundation::VText*>(m_lines->ObjectAtIndex(line)))
          context.DrawText(4, i * m_rowHeight + 1, text->GetText(), text->GetColour());
      }
    }
  }
  // The clip ends at the text area, so it has to go before the border, which spans the full width,
  // is drawn.
  context.RestoreState();
  Draw(context, 0, kDepthHighest);
  // This flag drops both background and border, while kListBoxNoBackground drops only the
  // background.
  if (m_style && m_style->HasFlag(kStyleNoDefaultDrawing)) return;
  const VColour& border = style ? style->GetBorderColour() : kBlack;
  if (style && style->GetCornerRadius() != 0) {
    context.FrameRoundRect(0, 0, width, height, style->GetCornerRadius(), border);
  } else {
    context.FrameRect(0, 0, width, height, border);
  }
}

}  // namespace VCtrl
