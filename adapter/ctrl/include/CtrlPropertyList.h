#pragma once
// A dictionary shown as a two-column table of one-line text boxes, keys on the left and
// values on the right, 15 pixels a row, with a slider (id 1) at the right edge to scroll
// the entries. A value typed into a row (one click opens its edit) goes back into the
// dictionary by the class of the value stored there: a string is replaced, a colour,
// tagged value or point parses the text. A file dropped on a value row stores its path,
// made relative to the image folder. Every change is reported as event 9 with the row in
// the event's reserved member.
#include "Ctrl.h"

namespace VFoundation {
class VDictionary;
}

namespace VCtrl {

class CtrlSlider;
class CtrlTextBox;

class CtrlPropertyList : public Ctrl, public ICtrlListener {
 public:
  static constexpr std::int32_t kRowHeight = 15;
  static constexpr std::int32_t kSliderWidth = 10;
  static constexpr std::int32_t kFirstNameId = 1000;
  static constexpr std::int32_t kFirstValueId = 2000;

  explicit CtrlPropertyList(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlPropertyList() override;

  static VClass* StaticClass();

  // A path dropped on a value row becomes that key's value, whatever it was.
  bool OnDropFiles(const SPoint& point, std::uint32_t modifiers, VObject* object) override;
  // The rows, then a black frame.
  void DrawContent(IGraphicsContext& context) override;
  // Makes a name box and a value box for every row that fits.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  std::int32_t OnEvent(CtrlEvent* event) override;

  // Shows the dictionary (retained) from its first entry.
  void SetDictionary(VFoundation::VDictionary* dictionary);
  VFoundation::VDictionary* GetDictionary() const { return m_dictionary; }
  void UpdateRows();
  // Whether dropped paths lose the image folder they start with.
  void SetRelativePaths(bool on) { m_relativePaths = on; }

  std::int32_t GetRowCount() const { return m_rows; }
  std::int32_t GetFirstEntry() const { return m_first; }
  CtrlSlider* GetSlider() const { return m_slider; }
  CtrlTextBox* GetNameBox(std::int32_t row) const;
  CtrlTextBox* GetValueBox(std::int32_t row) const;

 private:
  // The value box's row, or -1.
  std::int32_t ValueRow(Ctrl* source) const;
  void Report(std::int32_t row, const SPoint& point);

  CtrlSlider* m_slider;
  VFoundation::VDictionary* m_dictionary = nullptr;
  VFoundation::VObjectArrayTmpl<CtrlTextBox>* m_names;
  VFoundation::VObjectArrayTmpl<CtrlTextBox>* m_values;
  std::int32_t m_first = 0;
  std::int32_t m_rows = 0;
  bool m_relativePaths = true;
};

}  // namespace VCtrl
