#pragma once
// A list of text lines, one per row of 13 pixels, with one selected line and a vertical
// scroll slider at the right edge that shows only while there are more lines than rows.
// Lines are appended one at a time (a full list scrolls to its end) and removed all at
// once. Reports event 9 when the user selects a line.
#include "Ctrl.h"

namespace VFoundation {
class VObjectArray;
}

namespace VCtrl {

class CtrlSlider;

class CtrlListBox : public Ctrl, public ICtrlListener {
 public:
  explicit CtrlListBox(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlListBox() override;

  static VClass* StaticClass();

  // Selects the line under the point; not taken with style flag 16.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  // Handed to the slider.
  bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  // Makes the slider (id 1) on first use and places it at the right edge.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  // The selected index, -1 for none.
  std::int32_t GetIntValue() override;
  // Selects without reporting.
  void SetIntValue(std::int32_t index) override;
  // Paging, Home, End, Up and Down select and report; they answer true, other keys false.
  bool OnKeyDown(std::int32_t key, std::uint32_t modifiers) override;
  // The slider's moves scroll the lines; the selection stays.
  std::int32_t OnEvent(CtrlEvent* event) override;

  // A null text adds nothing but still updates the overflow.
  void AddItem(const char* text);
  void RemoveAll();
  // index < 0 clears the selection (no redraw); beyond the last line selects the last.
  // Scrolls the line into view; reports event 9 when asked to.
  bool Select(std::int32_t index, bool notify);
  // Held to the lines there are.
  void ScrollTo(std::int32_t first);
  void UpdateSlider();
  void SetSliderWidth(std::int32_t width);

  std::int32_t GetSelectedIndex() { return GetIntValue(); }
  std::int32_t GetFirstVisibleLine() const { return m_first; }
  std::int32_t GetRowCount() const { return m_rows; }
  std::int32_t GetLineCount() const;
  // The line's text, null beyond the lines.
  const char* GetLineText(std::int32_t index) const;
  bool IsOverflowing() const { return m_overflow; }
  CtrlSlider* GetSlider() const { return m_slider; }

 private:
  // The first line shown, held to the lines there are; the slider is left where it is.
  void ShowFrom(std::int32_t first);

  std::int32_t m_selected = 0;
  std::int32_t m_first = 0;
  std::int32_t m_rows = 10;
  bool m_overflow = false;
  VFoundation::VObjectArray* m_lines;
  CtrlSlider* m_slider = nullptr;
  std::int32_t m_sliderWidth = 10;
  std::int32_t m_rowHeight = 13;
};

}  // namespace VCtrl
