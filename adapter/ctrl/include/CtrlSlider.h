#pragma once
// The toolkit's linear slider and scroll bar: a track and a thumb that the user drags,
// clicks or turns with the wheel. Vertical when narrower than tall. It holds a value
// between a minimum and a maximum through a position along the track (0 at the top or
// left); the thumb is drawn from colours, an image, or as a histogram bar.
//
// Reports: event 1 when a drag starts, 9 whenever the user changes the position, 3 on a
// double click. Programs setting the value hear nothing.
#include "Ctrl.h"

namespace VFoundation {
class VImage;
}

namespace VCtrl {

using VFoundation::VImage;

class CtrlSlider : public Ctrl {
 public:
  explicit CtrlSlider(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlSlider() override;

  static VClass* StaticClass();

  // On or near the thumb a drag starts (near it, the thumb first jumps to the pointer);
  // elsewhere a style with snap steps sets the nearest step at once.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  // Ends a drag; no event.
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  // One notch away from the user moves a twentieth of the track towards the top or left.
  bool OnMouseWheel(const SPoint& point, float delta, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  float GetFloatValue() override;
  // Neither clamped nor reported; an empty range puts the thumb at the start.
  void SetFloatValue(float value) override;

  virtual void DrawThumb(IGraphicsContext& context);
  virtual void DrawTrack(IGraphicsContext& context);
  // The position stays, so the value follows the range.
  virtual void SetRange(float minimum, float maximum);

  // The thumb's share of the track; 1.0 disables dragging. No redraw.
  void SetThumbProportion(float proportion) { m_proportion = proportion; }
  float GetThumbProportion() const { return m_proportion; }
  // The thumb position along the track, as stored (not flipped).
  float GetTrackPosition() const { return m_position; }
  float GetMinimum() const { return m_minimum; }
  float GetMaximum() const { return m_maximum; }
  bool IsDragging() const { return m_dragging; }
  bool IsVertical() const { return m_size.width < m_size.height; }
  // Where the thumb was drawn last; presses are judged against it.
  SRect GetThumbRect() const { return m_thumb; }

 private:
  std::int32_t LongSide() const { return IsVertical() ? m_size.height : m_size.width; }
  std::int32_t ShortSide() const { return IsVertical() ? m_size.width : m_size.height; }
  std::int32_t Inset() const { return ShortSide() >= 7 ? 2 : 1; }
  std::int32_t ThumbLength() const { return IsVertical() ? m_thumb.size.height : m_thumb.size.width; }
  float FineStep(std::uint32_t modifiers) const;
  VImage* ThumbImage() const;
  void DrawImageThumb(IGraphicsContext& context, VImage* image);
  void DrawColourThumb(IGraphicsContext& context);
  // Moves the position by a change in pixels along the track; answers whether it changed.
  bool DragBy(float pixels);

  float m_minimum = 0.0f;
  float m_maximum = 1.0f;
  float m_position = 0.5f;
  float m_proportion = 0.5f;
  float m_positionAtPress = 0.5f;
  bool m_dragging = false;
  SPoint m_lastPoint;
  SRect m_thumb;
};

}  // namespace VCtrl
