/*
 * Implements a rotary control whose value runs from 0 to 1 under the mouse. A press captures the
 * mouse and notes the point, OnMouseMove turns movement into a value, and the release gives the
 * capture back. User input goes through ChangeValue, which repaints and notifies the listener,
 * while SetDoubleValue only repaints. Painting uses DrawnValue, so switch positions and the
 * style's transfer function alter what is seen but not the stored m_value.
 */
#include "CtrlKnob.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "CtrlKnobStyle.h"
#include "CtrlRoot.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "Truncate.h"
#include "VImage.h"
#include "SharedArrowCursor.h"
#include "VMouseCursor.h"
#include "win/input.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_knobRecord{nullptr};

VObject* MakeKnob(VClass*) { return new (std::nothrow) CtrlKnob(); }

constexpr double kPi = std::numbers::pi;

// Shared by every knob: only one drag runs at a time.
SPoint g_lastPoint;
// Where the pointer was when a hidden drag began; the release puts it back there.
win::POINT g_savedCursor{0, 0};

}  // namespace

CtrlKnob::CtrlKnob(CtrlStyle* style, VClass* record) : Ctrl(record ? record : CtrlKnob::StaticClass(), style) {
  SharedArrowCursor();
}

CtrlKnob::~CtrlKnob() = default;

VClass* CtrlKnob::StaticClass() {
  return VClass::Obtain(g_knobRecord, {"CtrlKnob", &Ctrl::StaticClass, &MakeKnob, nullptr, nullptr, sizeof(CtrlKnob)});
}

CtrlKnobStyle* CtrlKnob::KnobStyle() const { return dynamic_cast<CtrlKnobStyle*>(m_style); }

// The drag distance that covers the whole range. Moving 20 at a scaler of 200 changes the value by
// 0.1, at 2000 by 0.01.
double CtrlKnob::Scaler() const {
  if (CtrlKnobStyle* style = KnobStyle()) return m_fine ? style->GetMicroScaler() : style->GetMacroScaler();
  return m_fine ? 2000.0 : 200.0;
}

// An unchanged value sends no event, so dragging on against either end stays silent. The value is
// stored before the event goes out, so a listener that asks the knob sees the new one.
void CtrlKnob::ChangeValue(double value, const SPoint& point, std::uint32_t modifiers) {
  if (value == m_value) return;
  m_value = value;
  Invalidate();
  SendEventAt(kEventActivated, static_cast<std::int32_t>(modifiers), point);
}

bool CtrlKnob::OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) {
  SetCaptureCtrl(this);
  g_lastPoint = point;
  // Hiding the pointer and switching on accumulation go together and must be undone together, by
  // OnLeftButtonUp or OnDoubleClick.
  if (m_style && m_style->HasFlag(kKnobHideCursor)) {
    CtrlRoot::HideMouseCursor();
    win::GetCursorPos(&g_savedCursor);
    CtrlRoot::SetDragAccumulation(true, true);
  }
  SendEventAt(kEventLeftButtonDown, static_cast<std::int32_t>(modifiers), point);
  return true;
}

// With kKnobShiftFine the Shift key selects fine mode, so this button only resets the reference
// point. Otherwise it starts a fine drag of its own.
bool CtrlKnob::OnRightButtonDown(const SPoint& point, std::uint32_t) {
  if (m_style && m_style->HasFlag(kKnobShiftFine)) {
    g_lastPoint = point;
    return true;
  }
  m_fine = true;
  SetCaptureCtrl(this);
  g_lastPoint = point;
  return true;
}

bool CtrlKnob::OnRightButtonUp(const SPoint&, std::uint32_t) {
  // The same test as in the press, so the release undoes only what the press did.
  if (m_style && m_style->HasFlag(kKnobShiftFine)) return true;
  m_fine = false;
  SetCaptureCtrl(nullptr);
  return true;
}

bool CtrlKnob::OnMouseMove(const SPoint& point, std::uint32_t modifiers) {
  if (!IsEnabled()) return true;
  if (m_flags & kCtrlReportsMouseOver) ReportMouseOver(nullptr);
  CtrlKnobStyle* style = KnobStyle();
  VFoundation::VMouseCursor::SetCurrent(style && style->GetCursor() ? style->GetCursor() : SharedArrowCursor());
  // Without capture the move has only set the cursor and reported hovering; the value stays.
  if (!HasMouseCapture()) return true;
  // Shift is read on each move, so a drag can change between coarse and fine midway. In the other
  // mode m_fine belongs to the right button.
  if (!m_style || m_style->HasFlag(kKnobShiftFine)) m_fine = (modifiers & kModShift) != 0;
  double value = m_value;
  if (m_style && m_style->HasFlag(kKnobVectorBehaviour)) {
    // The value follows the angle of the pointer around the centre. Adding a quarter of pi puts
    // zero at the lower right, where the scale ends at 1. Straight up, atan2 gives pi/2, b is
    // 3*pi/4 and the value 0.5.
    double b = std::atan2(m_size.height / 2.0 - point.y, point.x - m_size.width / 2.0) + kPi / 4;
    // The quarter circle at the bottom is off the scale: its right half holds the value at 1, its
    // left half at 0.
    if (b >= -kPi / 4 && b < 0.0) {
      value = 1.0;
    } else if (b >= -kPi / 2 && b < -kPi / 4) {
      value = 0.0;
    } else {
      // Between left and lower left atan2 has wrapped to negative angles. A full turn brings b to
      // between 5*pi/4 and 3*pi/2, so the value runs on from 1/6 down to 0.
      if (b < -kPi / 2) b += 2 * kPi;
      value = 1.0 - b / (3 * kPi / 2);
    }
  } else {
    // Moving up raises the value: from y 100 to 80 at a scaler of 200, 0.5 becomes 0.6. Each move
    // counts from the one before, so after overshooting an end, turning back acts at once.
    value = std::clamp(m_value - (point.y - g_lastPoint.y) / Scaler(), 0.0, 1.0);
    g_lastPoint = point;
  }
  ChangeValue(value, point, modifiers);
  return true;
}

bool CtrlKnob::OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) {
  if (HasMouseCapture()) {
    SetCaptureCtrl(nullptr);
    const bool outside =
        g_lastPoint.x < 0 || g_lastPoint.x > m_size.width || g_lastPoint.y < 0 || g_lastPoint.y > m_size.width;
    if (outside && m_style && m_style->HasFlag(kStyleHighlight)) SetHighlighted(false);
    if (m_style && m_style->HasFlag(kKnobHideCursor)) {
      // The pointer is put back before it is shown, so it does not appear elsewhere first.
      win::SetCursorPos(g_savedCursor.x, g_savedCursor.y);
      CtrlRoot::ShowMouseCursor();
      CtrlRoot::SetDragAccumulation(false, false);
    }
  }
  SendEventAt(kEventLeftButtonUp, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlKnob::OnDoubleClick(const SPoint& point, std::uint32_t modifiers) {
  SendEventAt(kEventDoubleClick, static_cast<std::int32_t>(modifiers), point);
  // Whatever the listener did, no drag is left accumulating behind a hidden pointer.
  CtrlRoot::SetDragAccumulation(false, false);
  CtrlRoot::ShowMouseCursor();
  return true;
}

// Uses the drag scaler, fine mode included: a delta of 10 at 200 adds 0.05.
bool CtrlKnob::OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) {
  ChangeValue(std::clamp(m_value + delta / Scaler(), 0.0, 1.0), point, modifiers);
  return true;
}

// A knob with an image is square, with the shorter side of its strip as size: a 40 by 1240 strip
// gives 40 by 40. The size in rect counts only without such an image, and an empty one becomes 32
// by 32 if there is a style.
bool CtrlKnob::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  SRect frame = rect;
  if (CtrlKnobStyle* style = KnobStyle(); style && style->GetNormalImage()) {
    const std::int32_t d = std::min(style->GetNormalImage()->GetWidth(), style->GetNormalImage()->GetHeight());
    frame.size = {d, d};
  } else if (m_style && rect.size.width == 0 && rect.size.height == 0) {
    frame.size = {32, 32};
  }
  return Ctrl::Create(id, frame, parent, listener);
}

std::int32_t CtrlKnob::GetSwitchPosition() {
  CtrlKnobStyle* style = KnobStyle();
  const std::int32_t n = style ? style->GetRotaryPositions() - 1 : 1;
  return Truncate(std::floor(n * m_value + 0.5));
}

// A rotary switch reports its snapped position, 2 of 4 or 0.5 in the case above, while m_value
// keeps 0.6. Small drags can therefore add up until the next position is reached.
double CtrlKnob::GetDoubleValue() {
  if (m_style && m_style->HasFlag(kKnobRotarySwitch)) {
    CtrlKnobStyle* style = KnobStyle();
    const std::int32_t last = style ? style->GetRotaryPositions() - 1 : 1;
    // A switch of fewer than two positions has only the one.
    if (last <= 0) return 0.0;
    return static_cast<double>(GetSwitchPosition()) / last;
  }
  return m_value;
}

float CtrlKnob::GetFloatValue() { return static_cast<float>(GetDoubleValue()); }

std::int32_t CtrlKnob::GetIntValue() {
  if (m_style && m_style->HasFlag(kKnobRotarySwitch)) return GetSwitchPosition();
  // Within the range this is 0 for everything below 1.0.
  return Truncate(m_value);
}

void CtrlKnob::SetDoubleValue(double value) {
  if (value == m_value) return;
  m_value = value;
  Invalidate();
}

void CtrlKnob::SetFloatValue(float value) { SetDoubleValue(value); }

bool CtrlKnob::HitTest(const SPoint& point) {
  if (m_style && m_style->GetHitTestFunction()) return m_style->GetHitTestFunction()(this, point);
  // Without a test function from the style, the knob is the circle inscribed in its square. For a
  // radius of 20, (34, 34) gives 392 against 400 and hits, (35, 35) gives 450 and misses. The
  // squares are taken in 64 bits so they cannot overflow.
  const std::int64_t r = std::min(m_size.width, m_size.height) / 2;
  const std::int64_t dx = point.x - r;
  const std::int64_t dy = point.y - r;
  return dx * dx + dy * dy <= r * r;
}

double CtrlKnob::DrawnValue() {
  const double a = GetDoubleValue();
  CtrlKnobStyle* style = KnobStyle();
  return style && style->GetTransferFunction() ? style->GetTransferFunction()(a) : a;
}

void CtrlKnob::DrawContent(IGraphicsContext& context) {
  CtrlKnobStyle* style = KnobStyle();
  VImage* image = style ? (IsHighlighted() ? style->GetFocusedImage() : style->GetNormalImage()) : nullptr;
  const double a = DrawnValue();
  if (image && image->GetWidth() > 0 && image->GetHeight() > 0) {
    const std::int32_t iw = image->GetWidth();
    const std::int32_t ih = image->GetHeight();
    // Frames are squares laid along the longer side: a 40 by 1240 strip holds 31 frames of side
    // 40. At 0.5 frame 15 is chosen, which starts at y = 600.
    const bool vertical = ih >= iw;
    const std::int32_t c = vertical ? iw : ih;
    const std::int32_t n = vertical ? ih / iw : iw / ih;
    // A single frame cannot show the value, so the needle is drawn on top of it.
    if (n == 1) {
      context.DrawImage(style->GetNormalImage(), 0, 0);
      DrawNeedle(context);
      return;
    }
    std::int32_t e = Truncate((n - 1) * (m_style->HasFlag(kKnobStripInverted) ? 1.0 - a : a));
    if (e < 0) {
      e += n;
    } else if (e >= n) {
      e -= n;
    }
    // Values set by a program are not clamped: a frame still outside the strip would be
    // read from beyond the image.
    e = std::clamp(e, 0, n - 1);
    const std::int32_t sx = vertical ? 0 : e * c;
    const std::int32_t sy = vertical ? e * c : 0;
    auto drawFrame = [&](VImage* source, std::int32_t x, std::int32_t y) {
      // Only images with alpha are dimmed when the knob is disabled; the others are drawn by
      // transparent key.
      if (source->HasAlpha()) {
        context.DrawImageBlended(source, 0, 0, c, c, x, y, c, c, IsEnabled() ? 1.0f : 0.5f);
      } else {
        context.DrawImageTransparent(source, 0, 0, c, c, x, y, kTransparentKey);
      }
    };
    if (VImage* background = style->GetBackgroundImage()) drawFrame(background, 0, 0);
    drawFrame(image, sx, sy);
    return;
  }
  const std::int32_t r = std::min(m_size.width / 2, m_size.height / 2);
  context.FrameEllipse(Truncate(m_size.width / 2.0 + 0.5 - r), Truncate(m_size.height / 2.0 + 0.5 - r), 2 * r, 2 * r,
                       kBlack);
  DrawNeedle(context);
}

void CtrlKnob::DrawNeedle(IGraphicsContext& context) {
  const double a = DrawnValue();
  CtrlKnobStyle* style = KnobStyle();
  VImage* needle = style ? style->GetNeedleImage() : nullptr;
  if (needle && needle->GetWidth() > 0) {
    const std::int32_t iw = needle->GetWidth();
    const std::int32_t n = needle->GetHeight() / iw;
    // A strip shorter than one square frame draws nothing, and the check also keeps the clamp
    // below from getting an upper bound under its lower one.
    if (n < 1) return;
    const std::int32_t frame = std::clamp(Truncate((n - 1) * a), 0, n - 1);
    if (iw < m_size.width) {
      // A narrower needle is inset equally from the left and top: 20 wide in a knob of 40 sits at
      // (10, 10).
      const std::int32_t d = (m_size.width - iw) / 2;
      context.DrawImage(needle, d, d, iw, iw, 0, frame * iw, iw, iw);
    } else {
      // A strip as wide as the knob or wider shows the middle of its frame.
      const std::int32_t side = std::min(m_size.width, m_size.height);
      const std::int32_t offset = (iw - side) / 2;
      context.DrawImage(needle, 0, 0, side, side, offset, frame * iw + offset, side, side);
    }
    return;
  }
  // Sweeps three quarters of a turn clockwise: 0 points to the lower left, 0.5 straight up and 1
  // to the lower right, the same scale as the vector drag in OnMouseMove. The sine is subtracted
  // because y grows downwards.
  const double theta = 5 * kPi / 4 - a * 3 * kPi / 2;
  const std::int32_t cx = Truncate(m_size.width * 0.5 + 0.4);
  const std::int32_t cy = Truncate(m_size.height * 0.5 + 0.4);
  const std::int32_t r = std::min(m_size.width, m_size.height) / 2;
  context.DrawLine(cx, cy, cx + Truncate(std::cos(theta) * r + 0.49), cy - Truncate(std::sin(theta) * r + 0.49),
                   style ? style->GetNotchColour() : kBlack);
}

}  // namespace VCtrl
