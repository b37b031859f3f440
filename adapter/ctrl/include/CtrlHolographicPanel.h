#pragma once
// A pop-up panel that fades in and out on a 50 ms timer: shown, its face grows from the
// anchor point while its opacity rises by the fade step; hidden, it shrinks back and then
// stops taking input. Its children (the Close button, id 1, and the Help button, id 2)
// are drawn only at full opacity; Close hides the panel, Help is left to its owner.
#include "Ctrl.h"

namespace VCtrl {

class CtrlButton;
class CtrlHolographicPanelStyle;

class CtrlHolographicPanel : public Ctrl, public ICtrlListener {
 public:
  static constexpr std::int32_t kCloseId = 1;
  static constexpr std::int32_t kHelpId = 2;
  static constexpr std::int32_t kFadeIntervalMs = 50;

  // Disabled, invisible and at depth 0 until shown.
  explicit CtrlHolographicPanel(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlHolographicPanel() override;

  static VClass* StaticClass();

  // The control's form; reading drops the children and takes "anchorPoint".
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  // The hit rectangle covers the panel; with a style the buttons are placed.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  bool OnTimer(std::int32_t id) override;
  void UpdateLayout() override;
  // Inside the hit rectangle, edges included, enabled or not.
  bool HitTest(const SPoint& point) override;
  std::int32_t OnEvent(CtrlEvent* event) override;

  virtual void DrawBackground(IGraphicsContext& context);
  virtual void Show();
  virtual void Hide();

  void SetAnchor(const SPoint& anchor) { m_anchor = anchor; }
  SPoint GetAnchor() const { return m_anchor; }
  float GetOpacity() const { return m_opacity; }
  bool IsFadingIn() const { return m_fadingIn; }
  SRect GetHitRect() const { return m_hit; }
  CtrlButton* GetCloseButton() const { return m_close; }
  CtrlButton* GetHelpButton() const { return m_help; }

 private:
  CtrlHolographicPanelStyle* PanelStyle() const;
  // The up image's size of the button's style, or 10 x 10.
  static SSize ButtonSize(CtrlButton* button);

  SPoint m_anchor;
  float m_opacity = 0.0f;
  float m_step = 0.2f;
  bool m_fadingIn = false;
  CtrlButton* m_close;
  CtrlButton* m_help;
  bool m_redrawPending = false;
  SRect m_hit;
};

}  // namespace VCtrl
