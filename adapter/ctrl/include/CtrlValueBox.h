#pragma once
// A text box that holds a number between a minimum and a maximum (the range may run
// backwards). It shows the value with a fixed number of decimals (or through a to-text
// converter), takes typed numbers and fractions ("3/4"), and with a dragable style lets
// the user drag up or down over it (200 pixels for the whole range, 2000 in fine mode)
// or turn the wheel. Fine mode follows the shift key, or the right button when asked.
// Reports event 9 when the user changes the value.
#include "CtrlTextBox.h"
#include "VConvertDoubleToText.h"
#include "VConvertTextToDouble.h"

namespace VCtrl {

class CtrlValueBox : public CtrlTextBox {
 public:
  // Integers as text: the value rounded half up, written in full.
  class IntValueToText : public VConvertDoubleToText {
   public:
    void Convert(double value, char* buffer, std::int32_t length) override;
  };
  // Text as an integer, read as atoi reads it.
  class TextToIntValue : public VConvertTextToDouble {
   public:
    double Convert(const char* text) override;
  };

  // Without a style the shared value-box style: centred, editable, black on white.
  explicit CtrlValueBox(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlValueBox() override;

  static VClass* StaticClass();

  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  // A drag moves the value (up raises it) while the box holds the capture.
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  // Editable: the in-place edit; otherwise event 3.
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) override;
  // Shows the value once placed.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  float GetFloatValue() override;
  double GetDoubleValue() override;
  // floor(value + 0.5).
  std::int32_t GetIntValue() override;
  // The value with eight decimals.
  const char* GetStringValue() override;
  void SetIntValue(std::int32_t value) override;
  void SetFloatValue(float value) override;
  // Held to the range; not reported.
  void SetDoubleValue(double value) override;
  // Reads a number (or a fraction of two non-zero numbers); with extend range a number
  // beyond the range widens it. Always true.
  bool SetText(const char* text) override;

  void UpdateText();
  // 0 the minimum, 1 the maximum.
  void SetPosition(double position);

  // The range as given (the maximum may lie below the minimum); the value is held to it.
  void SetRange(double minimum, double maximum);
  void SetDecimals(std::uint8_t decimals);
  void SetExtendRange(bool on) { m_extendRange = on; }
  void SetShiftSelectsFine(bool on) { m_shiftSelectsFine = on; }
  // Not owned; null restores the fixed-point text or the plain number reading.
  void SetToTextConverter(VConvertToTextTmpl<double>* converter);
  void SetFromTextConverter(VConvertFromTextTmpl<double>* converter) { m_fromText = converter; }
  // The value box's own integer forms, for SetToTextConverter and SetFromTextConverter.
  IntValueToText* GetIntValueToText() { return &m_intToText; }
  TextToIntValue* GetTextToIntValue() { return &m_intFromText; }
  void SetDragRanges(float pixels, float finePixels);

  double GetPosition() const { return m_position; }
  double GetMinimum() const { return m_minimum; }
  double GetMaximum() const { return m_maximum; }
  bool IsFine() const { return m_fine; }

 private:
  // Moves the position; answers whether it changed, and then shows and may report it.
  bool MovePosition(double by, const SPoint& point, std::uint32_t modifiers, bool report);
  void ShowDragCursor();
  bool Dragable() const;

  VString* m_valueText;
  double m_position = 0.0;
  double m_value = 0.0;
  double m_minimum = 0.0;
  double m_maximum = 1.0;
  SPoint m_lastPoint;
  bool m_fine = false;
  bool m_shiftSelectsFine = true;
  bool m_extendRange = false;
  std::uint8_t m_decimals = 3;
  VConvertToTextTmpl<double>* m_toText = nullptr;
  VConvertFromTextTmpl<double>* m_fromText = nullptr;
  float m_dragRange = 200.0f;
  float m_fineDragRange = 2000.0f;
  IntValueToText m_intToText;
  TextToIntValue m_intFromText;
};

}  // namespace VCtrl
