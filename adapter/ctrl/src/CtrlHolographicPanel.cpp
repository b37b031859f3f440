/*
 * Shows a panel that fades in and out on a timer, growing out of an anchor point and shrinking
 * back to it. Show and Hide set the direction and start the timer, OnTimer moves the opacity by
 * one step per tick, and DrawBackground derives the place and size of the face from that opacity.
 * The panel owns its close and help buttons and is their listener, so activating the close button
 * comes back through OnEvent and starts Hide.
 */
#include "CtrlHolographicPanel.h"

#include <new>

#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlHolographicPanelStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"
#include "Truncate.h"
#include "VImage.h"
#include "VPoint.h"
#include "VXMLFile.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_holographicPanelRecord{nullptr};

VObject* MakeHolographicPanel(VClass*) { return new (std::nothrow) CtrlHolographicPanel(); }

}  // namespace

// Starts disabled and invisible at depth 0 until Show is called. The buttons exist from here on,
// even with a style of another kind, but get their place only in Create or UpdateLayout.
CtrlHolographicPanel::CtrlHolographicPanel(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlHolographicPanel::StaticClass(), style) {
  SetEnabled(false);
  SetVisible(false);
  m_depth = 0;
  CtrlHolographicPanelStyle* panelStyle = PanelStyle();
  m_close = new CtrlButton(panelStyle ? panelStyle->GetDismissStyle() : nullptr);
  m_close->SetName("Close");
  m_help = new CtrlButton(panelStyle ? panelStyle->GetHelpStyle() : nullptr);
  m_help->SetName("Help");
}

CtrlHolographicPanel::~CtrlHolographicPanel() {
  // A fade may still be running, and its timer must not tick for a destroyed panel.
  if (m_parent) m_parent->StopTimer(m_id, this);
  m_close->Release();
  m_help->Release();
}

VClass* CtrlHolographicPanel::StaticClass() {
  return VClass::Obtain(g_holographicPanelRecord, {"CtrlHolographicPanel", &Ctrl::StaticClass, &MakeHolographicPanel,
                                                   nullptr, nullptr, sizeof(CtrlHolographicPanel)});
}

// Gives null both for no style and for a style of another class, so callers test the result.
CtrlHolographicPanelStyle* CtrlHolographicPanel::PanelStyle() const {
  return dynamic_cast<CtrlHolographicPanelStyle*>(m_style);
}

// A button is as large as its up image, or 10 by 10 when it has none.
SSize CtrlHolographicPanel::ButtonSize(CtrlButton* button) {
  auto* style = dynamic_cast<CtrlButtonStyle*>(button->GetStyle());
  if (style && style->GetUpImage()) return {style->GetUpImage()->GetWidth(), style->GetUpImage()->GetHeight()};
  return {10, 10};
}

bool CtrlHolographicPanel::SerializeAsXML(VFoundation::VXMLFile& file) {
  Ctrl::SerializeAsXML(file);
  if (file.IsReading()) {
    // Drops whatever children the base class built from the XML; the panel's own buttons are
    // attached by Create.
    RemoveAllChildren();
    // Starts from the present anchor, so a read that leaves the point alone changes nothing.
    VPoint anchor(m_anchor);
    file.ReadObject("anchorPoint", &anchor);
    m_anchor = anchor.GetPoint();
  }
  return true;
}

bool CtrlHolographicPanel::OnLeftButtonUp(const SPoint&, std::uint32_t) { return IsEnabled(); }

bool CtrlHolographicPanel::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  const bool created = Ctrl::Create(id, rect, parent, listener);
  m_hit = {{0, 0}, rect.size};
  if (CtrlHolographicPanelStyle* style = PanelStyle()) {
    if (!style->HasFlag(kHoloNoCloseAtCreate))
      m_close->Create(kCloseId, {style->GetDismissLocation(), ButtonSize(m_close)}, this, this);
    if (!style->HasFlag(kHoloNoHelpButton))
      m_help->Create(kHelpId, {style->GetHelpLocation(), ButtonSize(m_help)}, this, this);
  }
  return created;
}

// Places the close button even if kHoloNoCloseAtCreate kept Create from doing so. Without a panel
// style it sits 5 from the top and right edges: a 200 wide panel and a 10 wide button give x =
// 185.
void CtrlHolographicPanel::UpdateLayout() {
  m_hit.size = m_size;
  const SSize closeSize = ButtonSize(m_close);
  CtrlHolographicPanelStyle* style = PanelStyle();
  const SPoint closeAt = style ? style->GetDismissLocation() : SPoint{m_size.width - closeSize.width - 5, 5};
  m_close->Create(kCloseId, {closeAt, closeSize}, this, this);
  if (style && !style->HasFlag(kHoloNoHelpButton))
    m_help->Create(kHelpId, {style->GetHelpLocation(), ButtonSize(m_help)}, this, this);
}

void CtrlHolographicPanel::Show() {
  SetEnabled(true);
  SetChildrenEnabled(true);
  SetVisible(true);
  m_fadingIn = true;
  // Begins one step up, since DrawBackground paints no face for a styled panel at exactly zero.
  m_opacity = m_step;
  StartTimer(m_id, kFadeIntervalMs, nullptr);
  m_redrawPending = true;
  Invalidate();
}

// Blocks the buttons at once but leaves the panel itself enabled, because DrawContent paints
// nothing for a disabled panel and the fade would not be seen. OnTimer disables it at the end.
void CtrlHolographicPanel::Hide() {
  SetChildrenEnabled(false);
  m_fadingIn = false;
  StartTimer(m_id, kFadeIntervalMs, nullptr);
}

// Returns true while the fade has steps left and false once it is done. With a step of 0.25, Show
// sets 0.25, the ticks give 0.5, 0.75 and 1.0, and the next one, 1.25, is held to 1.0 and
// finishes.
bool CtrlHolographicPanel::OnTimer(std::int32_t id) {
  if (id != m_id) return false;
  if (m_fadingIn) {
    m_depth = 10;
    m_opacity = m_opacity + m_step;
    if (m_opacity > 1.0f) {
      m_opacity = 1.0f;
      m_redrawPending = true;
      Invalidate();
      m_hit = {{0, 0}, m_size};
      return false;
    }
  } else {
    m_opacity = m_opacity - m_step;
    if (m_opacity <= 0.0f) {
      m_redrawPending = true;
      SetEnabled(false);
      m_opacity = 0.0f;
      m_depth = 0;
      m_hit = {{0, 0}, {0, 0}};
      Invalidate();
      return false;
    }
  }
  // Asks for a repaint only if none is outstanding, so ticks that come faster than painting don't
  // pile up. The two end states above invalidate regardless, so the last step gets its own
  // request.
  if (!m_redrawPending) {
    m_redrawPending = true;
    Invalidate();
  }
  return true;
}

// Tests m_hit instead of m_size, because OnTimer cuts the area to zero size once the panel has
// faded out.
bool CtrlHolographicPanel::HitTest(const SPoint& point) {
  return point.x >= m_hit.origin.x && point.x <= m_hit.origin.x + m_hit.size.width && point.y >= m_hit.origin.y &&
         point.y <= m_hit.origin.y + m_hit.size.height;
}

std::int32_t CtrlHolographicPanel::OnEvent(CtrlEvent* event) {
  if (!event || !event->source) return 0;
  if (event->type == kEventActivated && event->source->GetId() == kCloseId) Hide();
  return 0;
}

void CtrlHolographicPanel::DrawContent(IGraphicsContext& context) {
  if (!IsEnabled()) return;
  DrawBackground(context);
  // The Draw pass over the depths waits for full opacity, when the face has its final place and
  // size.
  if (m_opacity == 1.0f) Draw(context, 0, kDepthHighest);
}

void CtrlHolographicPanel::DrawBackground(IGraphicsContext& context) {
  CtrlHolographicPanelStyle* style = PanelStyle();
  if (!m_style) {
    context.FillRect(0, 0, m_size.width, m_size.height, kWhite);
    context.FrameRect(0, 0, m_size.width, m_size.height, kBlack);
    return;
  }
  if (m_opacity == 0.0f) return;
  VImage* image = style ? style->GetBackgroundImage() : nullptr;
  if (m_opacity < 1.0f || !image) {
    const float o = m_opacity < 1.0f ? m_opacity : 1.0f;
    const std::int32_t w = image ? image->GetWidth() : m_size.width;
    const std::int32_t h = image ? image->GetHeight() : m_size.height;
    // The origin moves from the anchor to the corner as the size grows. With anchor (100, 40), a
    // 200 by 80 image and opacity 0.25, the face is 50 by 20 at (75, 30).
    const SRect face{
        {Truncate((1.0f - o) * static_cast<float>(m_anchor.x)), Truncate((1.0f - o) * static_cast<float>(m_anchor.y))},
        {Truncate(static_cast<float>(w) * o), Truncate(static_cast<float>(h) * o)}};
    if (image) {
      context.DrawImageBlended(image, face.origin.x, face.origin.y, face.size.width, face.size.height, 0, 0, w, h, o);
    } else {
      context.FillRect(face, kWhite);
      context.FrameRect(face, kBlack);
    }
  } else {
    // Only the part of the face that is being repainted.
    const SPoint at = GetAbsolutePosition();
    const SRect whole{at, {image->GetWidth(), image->GetHeight()}};
    SRect area = context.GetUpdateArea();
    SRect part = whole;
    // An update area of zero size counts as a full repaint. Otherwise, for a panel at (100, 50)
    // and an area of 30 by 20 at (120, 60), the part becomes (20, 10) in panel coordinates and
    // serves as both source and target.
    if (area.size.width != 0 || area.size.height != 0) whole.Intersection(area, part);
    part.origin = {part.origin.x - at.x, part.origin.y - at.y};
    context.DrawImageBlended(image, part.origin.x, part.origin.y, part.size.width, part.size.height, part.origin.x,
                             part.origin.y, part.size.width, part.size.height, 1.0f);
  }
  m_redrawPending = false;
}

}  // namespace VCtrl
