/*
 * Shows a number as text and lets the user change it by typing, dragging or turning the mouse
 * wheel. m_value is the number and hides the base class's string of that name; m_position is its
 * place in the range, from 0 to 1. Typed text goes through SetText and SetDoubleValue, which
 * limits the number and works out the place. A drag or wheel turn goes the other way, through
 * MovePosition and SetPosition, from place to number. Both ways end in UpdateText, which formats
 * the number into the base class's text when it has changed.
 */
#include "CtrlValueBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "CtrlRoot.h"
#include "CtrlTextBoxStyle.h"
#include "Truncate.h"
#include "SharedArrowCursor.h"
#include "VMouseCursor.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_valueBoxRecord{nullptr};

VObject* MakeValueBox(VClass*) { return new (std::nothrow) CtrlValueBox(); }

constexpr std::int32_t kTextLength = 64;

// Given to every value box made without a style; the process keeps it for good.
CtrlTextBoxStyle* SharedValueBoxStyle() {
  // kTextBoxDragable isn't among these flags, so a box with this style can be typed into but
  // doesn't follow dragging or the wheel.
  static CtrlTextBoxStyle* shared = new CtrlTextBoxStyle(VColour(0, 0, 0, 255), VColour(0, 0, 0, 255),
                                                         VColour(255, 255, 255, 255), VColour(0, 0, 0, 255), nullptr,
                                                         nullptr, nullptr, 0, kTextBoxCenteredText | kTextBoxEditable);
  return shared;
}

}  // namespace

void CtrlValueBox::IntValueToText::Convert(double value, char* buffer, std::int32_t length) {
  if (!buffer || length < 1) return;
  // Rounds halves upwards: 2.5 gives 3 and -2.5 gives -2. snprintf cuts the text to the buffer and
  // ends it with a zero.
  std::snprintf(buffer, static_cast<std::size_t>(length), "%i", Truncate(std::floor(value + 0.5)));
}

// Reads the leading whole number only: "12.7" gives 12, and text without a number gives 0.
double CtrlValueBox::TextToIntValue::Convert(const char* text) { return text ? std::atoi(text) : 0; }

CtrlValueBox::CtrlValueBox(CtrlStyle* style, VClass* record)
    : CtrlTextBox(style ? style : SharedValueBoxStyle(), record ? record : CtrlValueBox::StaticClass()),
      m_valueText(new VString()) {
  SharedArrowCursor();
}

CtrlValueBox::~CtrlValueBox() { m_valueText->Release(); }

VClass* CtrlValueBox::StaticClass() {
  return VClass::Obtain(g_valueBoxRecord, {"CtrlValueBox", &CtrlTextBox::StaticClass, &MakeValueBox, nullptr, nullptr,
                                           sizeof(CtrlValueBox)});
}

bool CtrlValueBox::Dragable() const { return m_style && m_style->HasFlag(kTextBoxDragable); }

void CtrlValueBox::ShowDragCursor() {
  CtrlTextBoxStyle* style = GetTextBoxStyle();
  VFoundation::VMouseCursor::SetCurrent(style && style->GetCursor() ? style->GetCursor() : SharedArrowCursor());
}

bool CtrlValueBox::OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return true;
  SetCaptureCtrl(this);
  // The first mouse move measures its distance from here; an old point would make the value jump.
  m_lastPoint = point;
  SendEventAt(kEventLeftButtonDown, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlValueBox::OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return true;
  SendEventAt(kEventLeftButtonUp, static_cast<std::int32_t>(modifiers), point);
  // The capture is given back only if this box has it, so that another control's isn't taken away.
  if (HasMouseCapture()) SetCaptureCtrl(nullptr);
  // With this flag the moves of a drag sent no value, so the listener gets the final one here,
  // once.
  if (m_style && m_style->HasFlag(kTextBoxNoDragSendValue))
    SendEventAt(kEventActivated, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlValueBox::OnRightButtonDown(const SPoint& point, std::uint32_t modifiers) {
  // A right-button drag is the fine drag, but only while Shift isn't the key that selects fine
  // steps.
  if (!IsEnabled() || m_shiftSelectsFine) return true;
  SetCaptureCtrl(this);
  m_lastPoint = point;
  m_fine = true;
  SendEventAt(kEventRightButtonDown, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlValueBox::OnRightButtonUp(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return true;
  if (!m_shiftSelectsFine) {
    if (HasMouseCapture()) SetCaptureCtrl(nullptr);
    m_fine = false;
  }
  if (m_style && m_style->HasFlag(kTextBoxNoDragSendValue))
    SendEventAt(kEventActivated, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlValueBox::OnDoubleClick(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return true;
  if (m_style && m_style->HasFlag(kTextBoxEditable)) {
    CtrlRoot::SetDragAccumulation(false, false);
    return CtrlTextBox::OnDoubleClick(point, modifiers);
  }
  SendEventAt(kEventDoubleClick, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlValueBox::MovePosition(double by, const SPoint& point, std::uint32_t modifiers, bool report) {
  const double before = m_position;
  m_position = std::clamp(m_position + by, 0.0, 1.0);
  // At an end of the range a further step changes nothing, so there is no redraw and no event.
  if (m_position == before) return false;
  SetPosition(m_position);
  Invalidate();
  if (report) SendEventAt(kEventActivated, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlValueBox::OnMouseMove(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return false;
  if (m_flags & kCtrlReportsMouseOver) ReportMouseOver(nullptr);
  if (!Dragable() || !HasMouseCapture()) return true;
  ShowDragCursor();
  if (m_shiftSelectsFine) m_fine = (modifiers & kModShift) != 0;
  const double range = m_fine ? m_fineDragRange : m_dragRange;
  // Screen y grows downwards, so the minus makes an upward drag raise the place. Moving up 20 with
  // a drag range of 200 adds 0.1, which in a range of 0 to 50 is 5.
  const double by = -(point.y - m_lastPoint.y) / range;
  // Moves on even when the place is stuck at an end, so turning back takes effect at once instead
  // of after the way that was overshot.
  m_lastPoint = point;
  MovePosition(by, point, modifiers, !m_style->HasFlag(kTextBoxNoDragSendValue));
  return true;
}

bool CtrlValueBox::OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) {
  if (m_flags & kCtrlReportsMouseOver) ReportMouseOver(nullptr);
  if (!IsEnabled()) return false;
  if (!Dragable()) return true;
  ShowDragCursor();
  if (m_shiftSelectsFine) m_fine = (modifiers & kModShift) != 0;
  const double range = m_fine ? m_fineDragRange : m_dragRange;
  // A delta of 1 with a drag range of 200 moves the place by 0.025. The value is reported even
  // with kTextBoxNoDragSendValue, since no button release follows to do it.
  MovePosition(delta * 5.0 / range, point, modifiers, true);
  return true;
}

bool CtrlValueBox::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  const bool created = CtrlTextBox::Create(id, rect, parent, listener);
  // Puts the formatted number into the text, which would otherwise not show until the value first
  // changes.
  UpdateText();
  return created;
}

float CtrlValueBox::GetFloatValue() { return static_cast<float>(m_value); }

double CtrlValueBox::GetDoubleValue() { return m_value; }

std::int32_t CtrlValueBox::GetIntValue() { return Truncate(std::floor(m_value + 0.5)); }

// Converts m_value itself, not the text on display with its limited decimals. It uses a string of
// its own, so the display isn't touched; the next call writes over it.
const char* CtrlValueBox::GetStringValue() {
  m_valueText->SetDouble(m_value);
  return m_valueText->CString();
}

void CtrlValueBox::SetIntValue(std::int32_t value) { SetDoubleValue(value); }

void CtrlValueBox::SetFloatValue(float value) { SetDoubleValue(value); }

void CtrlValueBox::SetDoubleValue(double value) {
  // The range may run backwards, but std::clamp needs its bounds in order. The place still counts
  // from m_minimum: in a range from 100 to 0, the value 25 sits at 0.75.
  const double low = std::min(m_minimum, m_maximum);
  const double high = std::max(m_minimum, m_maximum);
  if (!std::isnan(value)) value = std::clamp(value, low, high);
  // NaN isn't limited, and as it never equals itself it always counts as a change.
  const bool changed = value != m_value;
  m_value = value;
  // An empty range has no place to compute: the start.
  m_position = m_maximum != m_minimum ? (value - m_minimum) / (m_maximum - m_minimum) : 0.0;
  if (changed) UpdateText();
}

bool CtrlValueBox::SetText(const char* text) {
  if (!text) text = "";
  double number = 0.0;
  if (m_fromText) {
    number = m_fromText->Convert(text);
  } else {
    number = std::strtod(text, nullptr);
    // Accepts a fraction: "3/4" gives 0.75. A zero or missing lower number leaves the upper one as
    // it is, so "5/0" gives 5.
    if (const char* slash = std::strchr(text, '/')) {
      const double below = std::strtod(slash + 1, nullptr);
      if (number != 0.0 && below != 0.0) number = number / below;
    }
  }
  // Widens the range to take in the number before SetDoubleValue would cut it off. With 0 to 100,
  // typing 150 moves the maximum to 150; in a range from 100 to 0 it moves m_minimum instead,
  // which is the upper end there.
  if (m_extendRange) {
    if (m_maximum >= m_minimum) {
      if (number < m_minimum) m_minimum = number;
      if (number > m_maximum) m_maximum = number;
    } else {
      if (number < m_maximum) m_maximum = number;
      if (number > m_minimum) m_minimum = number;
    }
  }
  SetDoubleValue(number);
  return true;
}

void CtrlValueBox::UpdateText() {
  char text[kTextLength];
  if (m_toText) {
    // A converter may return without writing anything; the text is then empty instead of whatever
    // was in the buffer.
    text[0] = '\0';
    m_toText->Convert(m_value, text, kTextLength);
  } else {
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(m_decimals), m_value);
  }
  // The base version only stores the text. This class's own SetText would read it back as a
  // number, so 0.123 shown as "0.12" would become 0.12.
  CtrlTextBox::SetText(text);
  Invalidate();
}

// Reverses the formula in SetDoubleValue: 0.25 in a range of 0 to 200 gives 50. It neither limits
// the place nor stores it; MovePosition has done both before calling.
void CtrlValueBox::SetPosition(double position) {
  const double value = m_minimum + position * (m_maximum - m_minimum);
  if (value == m_value) return;
  m_value = value;
  UpdateText();
}

void CtrlValueBox::SetRange(double minimum, double maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
  // Brings the value into the new range and works out its place again, even if the value stays: 50
  // sits at 0.5 in 0 to 100 but at 0.25 in 0 to 200.
  SetDoubleValue(m_value);
}

// Changes the display only; m_value keeps its full precision.
void CtrlValueBox::SetDecimals(std::uint8_t decimals) {
  m_decimals = decimals;
  UpdateText();
}

void CtrlValueBox::SetToTextConverter(VConvertToTextTmpl<double>* converter) {
  // The pointer is kept but not freed here or in the destructor, so the converter has to outlive
  // its use by the box. Null goes back to plain decimals.
  m_toText = converter;
  UpdateText();
}

// The distance that takes the value through its whole range. Both are used as divisors when
// dragging and with the wheel, so neither may be 0; a larger number gives finer steps.
void CtrlValueBox::SetDragRanges(float pixels, float finePixels) {
  m_dragRange = pixels;
  m_fineDragRange = finePixels;
}

}  // namespace VCtrl
