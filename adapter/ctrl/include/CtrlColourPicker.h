#pragma once
// A fixed 170 x 180 control that edits one colour: a swatch, three flipped sliders and
// three number fields for red, green and blue, read-only fields for hue, lightness and
// saturation and the hexadecimal web form, and an OK button. It builds its children on
// its first placing, keeps them in step, and tells its owner of the choice only through
// OK (event 9 with the picker as source).
#include "Ctrl.h"
#include "VColour.h"

namespace VCtrl {

class CtrlButton;
class CtrlLabel;
class CtrlSlider;
class CtrlTextBox;
using VFoundation::VColour;

class CtrlColourPicker : public Ctrl, public ICtrlListener {
 public:
  // A framed patch of one colour.
  class CtrlColourLabel : public Ctrl {
   public:
    CtrlColourLabel();
    // Components and name; redraws.
    void SetColour(const VColour& colour);
    const VColour& GetColour() const { return m_colour; }
    void DrawContent(IGraphicsContext& context) override;

   private:
    VColour m_colour{255, 255, 255, 255};
  };

  static constexpr std::int32_t kRedSlider = 5000;
  static constexpr std::int32_t kRedBox = 5003;
  static constexpr std::int32_t kHueBox = 5006;
  static constexpr std::int32_t kOkButton = 5011;

  explicit CtrlColourPicker(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlColourPicker() override;

  static VClass* StaticClass();

  // The children, then a black frame.
  void DrawContent(IGraphicsContext& context) override;
  // Always 170 x 180 at the rectangle's corner; the children come with the first placing.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  std::int32_t OnEvent(CtrlEvent* event) override;

  // The picker's own colour object.
  virtual VColour* GetColour();
  // Every field follows; nothing is reported.
  virtual void SetColour(const VColour& colour);

  CtrlSlider* GetSlider(std::int32_t component) const { return m_sliders[component]; }
  // 0..2 red, green, blue; 3..5 hue, lightness, saturation; 6 the hexadecimal form.
  CtrlTextBox* GetBox(std::int32_t index) const { return m_boxes[index]; }
  CtrlButton* GetOkButton() const { return m_ok; }
  CtrlColourLabel* GetSwatch() const { return m_swatch; }

 private:
  static constexpr std::int32_t kLabels = 10;

  void BuildChildren();
  void UpdateHex();
  void UpdateHls();
  void UpdateRgbBoxes();
  void ShowColour();

  CtrlSlider* m_sliders[3] = {};
  CtrlTextBox* m_boxes[7] = {};
  CtrlLabel* m_labels[kLabels] = {};
  CtrlButton* m_ok = nullptr;
  CtrlColourLabel* m_swatch = nullptr;
  VColour m_colour{255, 255, 255, 255};
};

}  // namespace VCtrl
