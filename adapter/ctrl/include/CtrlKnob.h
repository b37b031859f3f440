#pragma once
// A rotary control holding a value between 0 and 1: turned by a vertical drag (or, with
// vector behaviour, by pointing at an angle), by the wheel, or set by the program; shift
// or the right button gives fine steps. Drawn from a film strip, from one image with a
// needle, or as a circle with a needle line; it can also snap to rotary-switch positions.
// Reports event 1 on a press, 9 on every change by the user, 2 on the release.
#include "Ctrl.h"

namespace VCtrl {

class CtrlKnobStyle;

class CtrlKnob : public Ctrl {
 public:
  explicit CtrlKnob(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlKnob() override;

  static VClass* StaticClass();

  // Takes the capture; with optHideCursor hides the pointer and has the root report
  // accumulated movement, so a drag is not stopped by the screen's edge.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  // Ends the drag; a hidden pointer comes back where the drag began.
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  // Without optShiftFineBehaviour the right button drags in fine mode.
  bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  // With a strip the knob is one frame square; a style without image makes a 0 x 0
  // rectangle 32 x 32.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  // With optRotarySwitch the switch position over the last position.
  float GetFloatValue() override;
  double GetDoubleValue() override;
  // With optRotarySwitch the switch position; otherwise the value truncated.
  std::int32_t GetIntValue() override;
  // Stored as given (no clamping) and not reported.
  void SetDoubleValue(double value) override;
  void SetFloatValue(float value) override;
  // The style's hit-test function, or the inscribed circle.
  bool HitTest(const SPoint& point) override;

  // (positions - 1) x value, halves upward.
  std::int32_t GetSwitchPosition();
  void DrawNeedle(IGraphicsContext& context);

  double GetValue() const { return m_value; }
  bool IsFine() const { return m_fine; }

 private:
  CtrlKnobStyle* KnobStyle() const;
  // The drawn value: GetDoubleValue through the style's transfer function.
  double DrawnValue();
  // Pixels per full range: the micro scaler in fine mode, else the macro scaler.
  double Scaler() const;
  void ChangeValue(double value, const SPoint& point, std::uint32_t modifiers);

  double m_value = 0.5;
  bool m_fine = false;
};

}  // namespace VCtrl
