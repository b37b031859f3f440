/*
 * Shows a level as a needle that moves towards each new value at separate rise and fall rates and
 * sinks back towards zero on a timer. Redraws are asked for only when the value has moved visibly
 * since the last drawing.
 */
#include "CtrlDial.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "Truncate.h"
#include "VColour.h"
#include "VImage.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_dialRecord{nullptr};

VObject* MakeDial(VClass*) { return new (std::nothrow) CtrlDial(); }

}  // namespace

CtrlDial::CtrlDial(CtrlStyle* style, VClass* record) : Ctrl(record ? record : CtrlDial::StaticClass(), style) {}

CtrlDial::~CtrlDial() = default;

VClass* CtrlDial::StaticClass() {
  return VClass::Obtain(g_dialRecord, {"CtrlDial", &Ctrl::StaticClass, &MakeDial, nullptr, nullptr, sizeof(CtrlDial)});
}

bool CtrlDial::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  const bool created = Ctrl::Create(id, rect, parent, listener);
  StartTimer(kTimerId, kTimerIntervalMs, this);
  return created;
}

void CtrlDial::InvalidateIfMoved() {
  // Compares with the drawn value, not the previous one, so small steps add up until they show.
  if (std::fabs(m_drawn - m_value) > 0.005f) Invalidate();
}

void CtrlDial::SetFloatValue(float value) {
  value = std::min(value, 1.0f);
  const float rate = value > m_value ? m_riseRate : m_fallRate;
  // Covers only a share of the distance: from 0.2 towards 1.0 at a rate of 0.5 gives 0.6.
  m_value = m_value + (value - m_value) * rate;
  InvalidateIfMoved();
}

bool CtrlDial::OnTimer(std::int32_t) {
  m_value = m_value - m_fallRate * m_value;
  InvalidateIfMoved();
  return true;
}

float CtrlDial::GetFloatValue() { return m_value; }

void CtrlDial::DrawContent(IGraphicsContext& context) {
  VImage* background = m_style ? m_style->GetImageAt(0) : nullptr;
  if (background) {
    context.DrawImage(background, 0, 0);
  } else {
    context.FillRect(0, 0, m_size.width, m_size.height, kWhite);
    context.FrameRect(0, 0, m_size.width, m_size.height, kBlack);
  }
  // Value 0 gives 150 degrees and value 1 gives 30, so the needle swings clockwise. The sines are
  // subtracted because y grows downwards.
  const double a = (1.25 - m_value) * 2 * std::numbers::pi / 3;
  context.DrawLine(25 + Truncate(5 * std::cos(a)), 32 - Truncate(5 * std::sin(a)), 25 + Truncate(22 * std::cos(a)),
                   32 - Truncate(22 * std::sin(a)), kRed);
  m_drawn = m_value;
}

}  // namespace VCtrl
