#pragma once
// A display-only meter: a red needle on a fixed 120-degree scale that moves toward the
// values it is given, rising and falling at their own rates, and falls back by itself on
// a 100 ms timer. Any style whose leading image is set gives it a background; without
// one it is a white, black-framed rectangle.
#include "Ctrl.h"

namespace VCtrl {

class CtrlDial : public Ctrl {
 public:
  static constexpr std::int32_t kTimerId = 9999;
  static constexpr std::int32_t kTimerIntervalMs = 100;

  explicit CtrlDial(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlDial() override;

  static VClass* StaticClass();

  void DrawContent(IGraphicsContext& context) override;
  // Starts the fall-back timer.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  // Values above 1 count as 1; the needle moves part of the way there.
  void SetFloatValue(float value) override;
  // Every tick takes the fall rate's share off the value; the timer keeps running.
  bool OnTimer(std::int32_t id) override;
  float GetFloatValue() override;

  float GetValue() const { return m_value; }
  float GetDrawnValue() const { return m_drawn; }

 private:
  // A redraw only when the needle would move visibly.
  void InvalidateIfMoved();

  float m_fallRate = 0.5f;
  float m_riseRate = 0.5f;
  float m_value = 0.0f;
  float m_drawn = 0.0f;
};

}  // namespace VCtrl
