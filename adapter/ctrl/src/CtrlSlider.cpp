/*
 * Turns presses, drags and wheel turns into a position along a track, and paints the track and
 * thumb to match. The value callers see is worked out from that position through the minimum, the
 * maximum and the flip flag. Drawing records the thumb rectangle in m_thumb and a press is tested
 * against it, so hits follow what was last painted. A press that starts a drag takes the mouse
 * capture, moves then go through DragBy, and release gives the capture back.
 */
#include "CtrlSlider.h"

#include <algorithm>
#include <new>

#include "CtrlRoot.h"
#include "CtrlSliderStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "Truncate.h"
#include "VImage.h"
#include "VMouseCursor.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_sliderRecord{nullptr};

VObject* MakeSlider(VClass*) { return new (std::nothrow) CtrlSlider(); }

// NaN needs its own test because it compares false with both bounds, so std::clamp would hand it
// back unchanged.
float Clamp01(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

}  // namespace

CtrlSlider::CtrlSlider(CtrlStyle* style, VClass* record) : Ctrl(record ? record : CtrlSlider::StaticClass(), style) {}

CtrlSlider::~CtrlSlider() = default;

VClass* CtrlSlider::StaticClass() {
  return VClass::Obtain(g_sliderRecord,
                        {"CtrlSlider", &Ctrl::StaticClass, &MakeSlider, nullptr, nullptr, sizeof(CtrlSlider)});
}

// Shift slows movement twentyfold, so 20 pixels count as one. With a style set, its flag must also
// allow this; without a style, Shift alone is enough.
float CtrlSlider::FineStep(std::uint32_t modifiers) const {
  const bool fine = (modifiers & kModShift) != 0 && (!m_style || m_style->HasFlag(kSliderShiftFine));
  return fine ? 0.05f : 1.0f;
}

// Null means there is no image thumb, which makes DrawThumb paint a colour thumb and DragBy use a
// different travel. The pressed image is used only when an off image exists too, and only while
// this control holds the capture.
VImage* CtrlSlider::ThumbImage() const {
  auto* style = dynamic_cast<CtrlSliderStyle*>(m_style);
  if (!style || !style->GetKnobOffImage()) return nullptr;
  if (GetCaptureCtrl() == this && style->GetKnobOnImage()) return style->GetKnobOnImage();
  return style->GetKnobOffImage();
}

bool CtrlSlider::OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) {
  const bool vertical = IsVertical();
  // A zone twice the thumb's size around the same centre: a thumb from 10 to 30 gives 0 to 40. A
  // press on the thumb drags it from where it is, one in the surrounding zone jumps it to the
  // pointer, and one further out snaps if the style has snap steps, else jumps.
  const SRect near{{m_thumb.origin.x - m_thumb.size.width / 2, m_thumb.origin.y - m_thumb.size.height / 2},
                   {2 * m_thumb.size.width, 2 * m_thumb.size.height}};
  bool jump = true;
  if (PointInRect(point, m_thumb)) {
    jump = false;
  } else if (!PointInRect(point, near)) {
    auto* style = dynamic_cast<CtrlSliderStyle*>(m_style);
    const std::int32_t steps = style ? style->GetSnapSteps().GetInt() : 0;
    const std::int32_t size = LongSide();
    const std::int32_t thumb = ThumbLength();
    // A thumb as long as the track leaves no travel to snap along.
    if (steps >= 2 && thumb >= 1 && size >= 1 && size > thumb) {
      // The steps include both ends, so 5 steps make 4 intervals and v / k is one of 0, 0.25, 0.5,
      // 0.75 or 1. Adding 0.5 before truncating picks the nearest step. This path returns before
      // the capture is taken, so no drag follows.
      const std::int32_t k = steps - 1;
      const std::int32_t c = vertical ? point.y : point.x;
      const std::int32_t v = std::clamp(Truncate(static_cast<double>(k) * (size - c) / (size - thumb) + 0.5), 0, k);
      SetDoubleValue(static_cast<double>(v) / k);
      SendEventAt(kEventActivated, static_cast<std::int32_t>(modifiers), point);
      Invalidate();
      return true;
    }
  }
  // Capture and m_dragging must both be set before the jump below, because OnMouseMove drops the
  // drag when either is missing.
  SetCaptureCtrl(this);
  m_dragging = true;
  m_lastPoint = point;
  m_positionAtPress = m_position;
  CtrlRoot::SetDragAccumulation(vertical, !vertical);
  SendEventAt(kEventLeftButtonDown, static_cast<std::int32_t>(modifiers), point);
  auto* style = dynamic_cast<CtrlSliderStyle*>(m_style);
  if (style && style->GetKnobOnImage()) Invalidate();
  // Pretending the last point was the thumb's centre makes the move cover the distance from there
  // to the press: centre 20 and press 35 drag by 15 pixels. Modifiers are passed as 0 so that
  // Shift can't shorten the jump.
  if (jump) {
    m_lastPoint = {m_thumb.origin.x + (m_thumb.size.width >> 1), m_thumb.origin.y + (m_thumb.size.height >> 1)};
    OnMouseMove(point, 0);
  }
  return true;
}

bool CtrlSlider::OnLeftButtonUp(const SPoint&, std::uint32_t) {
  CtrlRoot::SetDragAccumulation(false, false);
  auto* style = dynamic_cast<CtrlSliderStyle*>(m_style);
  // The pressed image depends on the capture, so giving it up calls for a repaint. m_dragging has
  // to be read before it is cleared.
  if (m_dragging && style && style->GetKnobOnImage()) Invalidate();
  m_dragging = false;
  SetCaptureCtrl(nullptr);
  return true;
}

// Converts pixels to a share of the thumb's free travel and returns whether the position changed.
// For a colour thumb with long side 104, inset 2 and proportion 0.25 the travel is 100 * 0.75 =
// 75, so 15 pixels add 0.2. A histogram has no thumb length to subtract.
bool CtrlSlider::DragBy(float pixels) {
  const std::int32_t inset = Inset();
  double divisor = 0.0;
  if (ThumbImage()) {
    divisor = LongSide() - ThumbLength();
  } else if (m_style && m_style->HasFlag(kSliderHistogram)) {
    divisor = LongSide() - 2 * inset;
  } else {
    divisor = (LongSide() - 2 * inset) * (1.0 - m_proportion);
  }
  // A track with no travel left (or a thumb longer than it) cannot be dragged.
  if (!(divisor > 0.0)) return false;
  const float before = m_position;
  m_position = Clamp01(static_cast<float>(m_positionAtPress + pixels / divisor));
  // Rebased after each step because OnMouseMove passes the distance since the last move, not since
  // the press. Movement past an end is dropped, so turning back moves the thumb at once.
  m_positionAtPress = m_position;
  return m_position != before;
}

bool CtrlSlider::OnMouseMove(const SPoint& point, std::uint32_t modifiers) {
  // At proportion 1 the thumb fills the track, so there is nowhere to drag it.
  if (!IsEnabled() || m_proportion == 1.0f) return true;
  if (m_flags & kCtrlReportsMouseOver) ReportMouseOver(nullptr);
  if (m_style) {
    if (m_style->HasFlag(kSliderNoDrag)) return true;
    auto* style = dynamic_cast<CtrlSliderStyle*>(m_style);
    if (style && style->GetCursor()) VFoundation::VMouseCursor::SetCurrent(style->GetCursor());
  }
  // The capture can go without a button release reaching this control, so a stale drag is ended
  // here.
  if (!m_dragging || !HasMouseCapture()) {
    m_dragging = false;
    return true;
  }
  const std::int32_t c = IsVertical() ? point.y : point.x;
  const std::int32_t r = IsVertical() ? m_lastPoint.y : m_lastPoint.x;
  const bool changed = DragBy(static_cast<float>(c - r) * FineStep(modifiers));
  // Updated even when nothing changed, so pixels spent against an end are not counted again on the
  // next move.
  m_lastPoint = point;
  if (changed) {
    SendEventAt(kEventActivated, static_cast<std::int32_t>(modifiers), point);
    Invalidate();
  }
  return true;
}

bool CtrlSlider::OnDoubleClick(const SPoint& point, std::uint32_t modifiers) {
  CtrlRoot::SetDragAccumulation(false, false);
  SendEventAt(kEventDoubleClick, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlSlider::OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) {
  const float before = m_position;
  // A positive delta moves toward the start: 1 takes off 0.05, or 0.0025 in fine mode.
  m_position = Clamp01(m_position - FineStep(modifiers) * delta / 20.0f);
  if (m_position != before) {
    SendEventAt(kEventActivated, static_cast<std::int32_t>(modifiers), point);
    Invalidate();
  }
  return true;
}

void CtrlSlider::DrawContent(IGraphicsContext& context) {
  DrawTrack(context);
  DrawThumb(context);
}

// With a range of 10 to 20, position 0.25 reads as 12.5, or 17.5 when flipped. SetFloatValue
// applies the inverse.
float CtrlSlider::GetFloatValue() {
  const float p = m_style && m_style->HasFlag(kSliderFlipDirection) ? 1.0f - m_position : m_position;
  return m_minimum + (m_maximum - m_minimum) * p;
}

void CtrlSlider::SetFloatValue(float value) {
  float position = 0.0f;
  // An empty range has no position to compute: the thumb goes to the start.
  if (m_maximum != m_minimum) {
    position = (value - m_minimum) / (m_maximum - m_minimum);
    if (m_style && m_style->HasFlag(kSliderFlipDirection)) position = 1.0f - position;
  }
  // An unchanged position skips the repaint. No event is sent from here; the input handlers send
  // kEventActivated themselves.
  if (position == m_position) return;
  m_position = position;
  Invalidate();
}

// The position is kept, so the reported value shifts with the range: halfway reads 0.5 in 0 to 1
// and 5 in 0 to 10.
void CtrlSlider::SetRange(float minimum, float maximum) {
  m_minimum = minimum;
  m_maximum = maximum;
  Invalidate();
}

void CtrlSlider::DrawTrack(IGraphicsContext& context) {
  auto* style = dynamic_cast<CtrlSliderStyle*>(m_style);
  const std::int32_t w = m_size.width;
  const std::int32_t h = m_size.height;
  if (style && style->GetBackingStrip()) {
    VImage* strip = style->GetBackingStrip();
    if (!style->HasFlag(kSliderHistogram)) {
      context.DrawImage(strip, 0, 0);
    } else if (!IsVertical()) {
      // The strip is split at the position: at width 200 and position 0.25, the first 50 pixels
      // come from the alternate strip and the rest from the normal one. The clamp keeps both
      // widths from going negative, as SetFloatValue can store a position outside 0 to 1.
      const std::int32_t c = std::clamp(Truncate(static_cast<double>(w) * m_position), 0, std::max(0, w));
      context.DrawImage(strip, c, 0, w - c, h, c, 0, w - c, h);
      if (VImage* alt = style->GetAltBackingStrip()) context.DrawImage(alt, 0, 0, c, h, 0, 0, c, h);
    }
    return;
  }
  if (m_style && m_style->HasFlag(kStyleNoDefaultDrawing)) return;
  context.FillRect(0, 0, w, h, style ? style->GetFillColour() : kWhite);
  context.FrameRect(0, 0, w, h, style ? style->GetBorderColour() : kBlack);
}

void CtrlSlider::DrawThumb(IGraphicsContext& context) {
  if (VImage* image = ThumbImage()) {
    DrawImageThumb(context, image);
  } else {
    DrawColourThumb(context);
  }
}

// m_style can be used unchecked here because ThumbImage returns an image only when there is a
// style.
void CtrlSlider::DrawImageThumb(IGraphicsContext& context, VImage* image) {
  const bool vertical = IsVertical();
  const std::int32_t L = LongSide();
  const std::int32_t imageWidth = image->GetWidth();
  const std::int32_t imageHeight = image->GetHeight();
  std::int32_t along = vertical ? imageHeight : imageWidth;
  const std::int32_t cross = vertical ? imageWidth : imageHeight;
  const bool scale = m_style->HasFlag(kSliderScaleKnob);
  // Scaling only lengthens the thumb: a 30 pixel image at proportion 0.5 on a 200 pixel track
  // becomes 100, while a smaller share leaves it at 30.
  if (scale) along = std::max(along, Truncate(static_cast<double>(m_proportion) * L));
  const std::int32_t offset = (ShortSide() - cross) / 2;
  const std::int32_t t = Truncate(static_cast<double>(L - along) * m_position);
  m_thumb = vertical ? SRect{{offset, t}, {std::max(0, imageWidth), std::max(0, along)}}
                     : SRect{{t, offset}, {std::max(0, along), std::max(0, imageHeight)}};
  const SRect& r = m_thumb;
  // An image without alpha is drawn whole into the thumb rectangle, so scaling stretches it
  // instead of repeating its middle, and the disabled state does not fade it.
  if (!image->HasAlpha()) {
    context.DrawImage(image, r.origin.x, r.origin.y, r.size.width, r.size.height, 0, 0, imageWidth, imageHeight);
    return;
  }
  const float opacity = IsEnabled() ? 1.0f : 0.5f;
  if (!scale) {
    context.DrawImageBlended(image, r.origin.x, r.origin.y, r.size.width, r.size.height, 0, 0, imageWidth, imageHeight,
                             opacity);
    return;
  }
  // Two end squares as they are, the middle of the image repeated between them.
  const std::int32_t e = cross;
  const std::int32_t length = vertical ? imageHeight : imageWidth;
  // Takes positions along and across the track and swaps them into x and y, so the tiling below is
  // written once for both directions.
  auto piece = [&](std::int32_t at, std::int32_t crossAt, std::int32_t size, std::int32_t from, std::int32_t fromSize) {
    if (vertical) {
      context.DrawImageBlended(image, crossAt, at, e, size, 0, from, e, fromSize, opacity);
    } else {
      context.DrawImageBlended(image, at, crossAt, size, e, from, 0, fromSize, e, opacity);
    }
  };
  const std::int32_t start = vertical ? r.origin.y : r.origin.x;
  const std::int32_t crossStart = vertical ? r.origin.x : r.origin.y;
  piece(start, crossStart, e, 0, e);
  piece(start + along - e, crossStart, e, length - e, e);
  // An image 50 long and 10 across has a middle of 30. This is also the loop's stride, so it must
  // be positive for the loop to end.
  const std::int32_t middle = length - 2 * e;
  // An image no longer than its two ends has no middle to repeat.
  if (middle <= 0) return;
  const std::int32_t end = start + along - e;
  for (std::int32_t at = start + e; at < end; at += middle) piece(at, 0, std::min(middle, end - at), e, middle);
}

void CtrlSlider::DrawColourThumb(IGraphicsContext& context) {
  auto* style = dynamic_cast<CtrlSliderStyle*>(m_style);
  const VColour& colour = style ? style->GetSliderColour() : kBlack;
  const bool vertical = IsVertical();
  const std::int32_t L = LongSide();
  const std::int32_t S = ShortSide();
  const std::int32_t m = Inset();
  if (m_style && m_style->HasFlag(kSliderHistogram)) {
    // A histogram thumb is a bar that grows from the start with the position, rather than a block
    // that slides.
    const std::int32_t f = Truncate(static_cast<double>(L - 2 * m) * m_position);
    if (vertical) {
      m_thumb = {{m, 1}, {S - 2 * m, f}};
    } else if (style && style->GetAltBackingStrip()) {
      const std::int32_t c =
          std::clamp(Truncate(static_cast<double>(m_size.width) * m_position), 0, std::max(0, m_size.width));
      context.DrawImage(style->GetAltBackingStrip(), 0, 0, c, m_size.height, 0, 0, c, m_size.height);
      return;
    } else {
      m_thumb = {{1, m}, {f, S - 2 * m}};
    }
    context.FillRect(m_thumb, colour);
    return;
  }
  // Length and travel share the inset track, matching the travel DragBy uses. With L 104, inset 2
  // and proportion 0.25, length is 25 and travel 75; position 0.5 gives 37.5 + 0.49 + 2 = 39.99,
  // cut to 39. The 0.49 rounds to the nearest pixel, with exact halves going down.
  const std::int32_t T = L - 2 * m;
  const std::int32_t length = Truncate(static_cast<double>(T) * m_proportion);
  const std::int32_t travel = Truncate((1.0 - m_proportion) * T);
  const std::int32_t o = Truncate(static_cast<double>(travel) * m_position + 0.49 + m);
  m_thumb = vertical ? SRect{{m, o}, {S - 2 * m, length}} : SRect{{o, m}, {length, S - 2 * m}};
  context.FillRect(m_thumb, colour);
}

}  // namespace VCtrl
