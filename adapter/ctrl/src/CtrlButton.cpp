/*
 * Implements a push button that is either momentary (down while held) or a toggle (flips at each
 * press). A press takes the mouse capture, moves follow the pointer while it is held, and the
 * release gives it up; depending on the style, the activation event goes out at the press or at
 * the release. Drawing takes an image from the style to suit the state, or else a plain frame and
 * fill. Values set by code change the same pressed state but send no event here.
 */
#include "CtrlButton.h"

#include <new>

#include "CtrlButtonStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "VImage.h"
#include "VMouseCursor.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_buttonRecord{nullptr};

VObject* MakeButton(VClass*) { return new (std::nothrow) CtrlButton(); }

// Both edges count: with a width of 32, x = 32 is still inside and x = 33 is not.
bool Inside(const SPoint& point, const SSize& size) {
  return point.x >= 0 && point.x <= size.width && point.y >= 0 && point.y <= size.height;
}

}  // namespace

CtrlButton::CtrlButton(CtrlStyle* style, VClass* record) : Ctrl(record ? record : CtrlButton::StaticClass(), style) {}

CtrlButton::~CtrlButton() {
  if (m_caption) m_caption->Release();
}

VClass* CtrlButton::StaticClass() {
  return VClass::Obtain(g_buttonRecord,
                        {"CtrlButton", &Ctrl::StaticClass, &MakeButton, nullptr, nullptr, sizeof(CtrlButton)});
}

bool CtrlButton::IsMomentary() const { return m_style && m_style->HasFlag(kButtonMomentary); }

bool CtrlButton::SerializeAsXML(VFoundation::VXMLFile& file) {
  Ctrl::SerializeAsXML(file);
  // Made first so that SerializeString has a string to work on in either direction.
  if (!m_caption) m_caption = new VString();
  file.SerializeString("text", m_caption);
  return true;
}

// The style's hit test may refuse the press, and then neither capture nor state changes. A toggle
// sends its event here, a momentary button only with kButtonSendOnMouseDown. Without a style the
// state flips here and the event waits for the release.
bool CtrlButton::OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) {
  m_lastModifiers = modifiers;
  if (!m_style) {
    SetCaptureCtrl(this);
    m_pressed = !m_pressed;
    Invalidate();
    return true;
  }
  auto* style = dynamic_cast<CtrlButtonStyle*>(m_style);
  if (style && style->GetPressHitTest() && !style->GetPressHitTest()(this, point)) return false;
  SetCaptureCtrl(this);
  m_pressed = IsMomentary() ? true : !m_pressed;
  Invalidate();
  if (!IsMomentary() || m_style->HasFlag(kButtonSendOnMouseDown))
    SendEventAt(kEventActivated, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlButton::OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) {
  // Without the capture this release does not belong to a press of this button, so it is swallowed
  // with no event.
  if (!HasMouseCapture()) return true;
  SetCaptureCtrl(nullptr);
  const bool inside = Inside(point, m_size);
  if (!m_style) {
    m_pressed = false;
    Invalidate();
    if (inside) SendEventAt(kEventActivated, static_cast<std::int32_t>(modifiers), point);
    return true;
  }
  const bool momentary = IsMomentary();
  const bool onDown = m_style->HasFlag(kButtonSendOnMouseDown);
  if (momentary) m_pressed = false;
  if (momentary || !onDown) Invalidate();
  // The other combinations have sent their event at the press, so sending here as well would
  // activate twice.
  if (inside && momentary && !onDown) SendEventAt(kEventActivated, static_cast<std::int32_t>(modifiers), point);
  return true;
}

bool CtrlButton::OnMouseMove(const SPoint& point, std::uint32_t) {
  auto* style = dynamic_cast<CtrlButtonStyle*>(m_style);
  if (style && style->GetCursor()) VMouseCursor::SetCurrent(style->GetCursor());
  // Dragging off a held momentary button shows it up, and dragging back shows it down again.
  // Passing true as fromMouse keeps the capture, without which the way back would go unnoticed. A
  // styled toggle keeps its state.
  if (HasMouseCapture() && (!m_style || IsMomentary())) {
    const bool hit = HitTest(point);
    if (hit && !m_pressed) {
      SetPressed(true, true);
    } else if (!hit && m_pressed) {
      SetPressed(false, true);
    }
  }
  return true;
}

bool CtrlButton::OnDoubleClick(const SPoint& point, std::uint32_t modifiers) {
  // Handled as one more press, so a toggle flips on this click too.
  return OnLeftButtonDown(point, modifiers);
}

void CtrlButton::DrawContent(IGraphicsContext& context) {
  auto* style = dynamic_cast<CtrlButtonStyle*>(m_style);
  const bool hasCaption = m_caption && m_caption->Length() > 0;
  auto drawCaption = [&](const VColour& colour) {
    context.SaveState();
    context.ClipRect(0, 0, m_size.width, m_size.height);
    context.SetFont(GetDefaultFont());
    context.DrawTextCentred(0, 0, m_size.width, m_size.height, m_caption->CString(), colour);
    context.RestoreState();
  };
  VImage* image = nullptr;
  if (style) {
    if (m_pressed) {
      image = style->GetDownImage();
    } else if (IsHighlighted()) {
      image = style->GetMouseOverImage() ? style->GetMouseOverImage() : style->GetUpImage();
    } else {
      image = style->GetUpImage();
    }
  }
  // A non-null image was taken from the style, so m_style can be used freely in this branch.
  // Without an image, only a style with kStyleNoDefaultDrawing gets here.
  if (image || (m_style && m_style->HasFlag(kStyleNoDefaultDrawing))) {
    if (!IsEnabled() && m_style->HasFlag(kButtonNoDrawDisabled)) return;
    if (image) {
      if (image->HasAlpha() && m_style->HasFlag(kButtonTransparent)) {
        context.DrawImageBlended(image, 0, 0, image->GetWidth(), image->GetHeight(), 0, 0, image->GetWidth(),
                                 image->GetHeight(), 1.0f);
      } else {
        context.DrawImage(image);
      }
      // The caption takes the colour opposite to the one the plain button would be filled with, as
      // in the default drawing below.
      if (m_style->HasFlag(kButtonCaptionOverImage) && hasCaption && style)
        drawCaption(m_pressed ? style->GetFillOffColour() : style->GetFillOnColour());
    } else if (m_style->HasFlag(kButtonNoGraphics)) {
      return;
    }
    Draw(context, 0, kDepthHighest);
    return;
  }
  const VColour& border = style ? style->GetBorderColour() : kBlack;
  const VColour& fillOn = style ? style->GetFillOnColour() : kBlack;
  const VColour& fillOff = style ? style->GetFillOffColour() : kWhite;
  context.FrameRect(0, 0, m_size.width, m_size.height, border);
  context.FillRect(2, 2, m_size.width - 4, m_size.height - 4, m_pressed ? fillOn : fillOff);
  if (hasCaption) drawCaption(m_pressed ? fillOff : fillOn);
}

// With a button style, the up image's size wins over the rectangle: 100 by 20 with a 24 by 24
// image gives 24 by 24. A styled button without that image becomes 32 by 32 if both sides are
// zero.
bool CtrlButton::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  m_lastModifiers = 0;
  SRect frame = rect;
  if (m_style) {
    auto* style = dynamic_cast<CtrlButtonStyle*>(m_style);
    if (style && style->GetUpImage()) {
      frame.size = {style->GetUpImage()->GetWidth(), style->GetUpImage()->GetHeight()};
    } else if (rect.size.width == 0 && rect.size.height == 0) {
      frame.size = {32, 32};
    }
  }
  return Ctrl::Create(id, frame, parent, listener);
}

bool CtrlButton::GetBoolValue() { return m_pressed; }

float CtrlButton::GetFloatValue() { return m_pressed ? 1.0f : 0.0f; }

const char* CtrlButton::GetStringValue() { return m_pressed ? "true" : "false"; }

void CtrlButton::SetBoolValue(bool on) {
  if (on == m_pressed) return;
  SetPressed(on, false);
  Invalidate();
}

// Exactly 0.5 counts as off.
void CtrlButton::SetFloatValue(float value) { SetPressed(value > 0.5f, false); }

bool CtrlButton::HitTest(const SPoint& point) {
  auto* style = dynamic_cast<CtrlButtonStyle*>(m_style);
  if (style && style->GetPressHitTest()) return style->GetPressHitTest()(this, point);
  return Ctrl::HitTest(point);
}

VString& CtrlButton::GetText() { return m_caption ? *m_caption : *VString::EmptyString(); }

bool CtrlButton::SetText(const char* text) {
  if (!m_caption) m_caption = new VString();
  m_caption->SetString(text ? text : "");
  return true;
}

void CtrlButton::SetPressed(bool on, bool fromMouse) {
  if (on == m_pressed) return;
  m_pressed = on;
  Invalidate();
  // Switching off from code during a press drops the capture, so the later release finds none and
  // sends no event. A mouse drag must keep it.
  if (!on && !fromMouse && HasMouseCapture()) SetCaptureCtrl(nullptr);
}

}  // namespace VCtrl
