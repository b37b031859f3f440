#pragma once
// The toolkit's push button: a framed rectangle or an image per state, with an optional
// caption. A momentary button is pressed while held and reports (event 9) on a release
// inside it, or on the press with optSendOnMouseDown; a toggle flips and reports on every
// press. A button without style toggles while held and reports on a release inside it.
#include "Ctrl.h"

namespace VCtrl {

class CtrlButton : public Ctrl {
 public:
  explicit CtrlButton(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlButton() override;

  static VClass* StaticClass();

  // The control's form plus the caption as "text".
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // Takes the capture; answers false only when the style's press hit-test refuses.
  bool OnLeftButtonDown(const SPoint& point, std::uint32_t modifiers) override;
  bool OnLeftButtonUp(const SPoint& point, std::uint32_t modifiers) override;
  // Sets the style's cursor; a held momentary button shows whether the pointer is on it.
  bool OnMouseMove(const SPoint& point, std::uint32_t modifiers) override;
  // A second press.
  bool OnDoubleClick(const SPoint& point, std::uint32_t modifiers) override;
  void DrawContent(IGraphicsContext& context) override;
  // With a style the size becomes the up image's, or 32 x 32 for a 0 x 0 rectangle.
  bool Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) override;
  bool GetBoolValue() override;
  float GetFloatValue() override;
  // "true" or "false".
  const char* GetStringValue() override;
  void SetBoolValue(bool on) override;
  // Pressed above 0.5.
  void SetFloatValue(float value) override;
  // The style's press hit-test when it has one.
  bool HitTest(const SPoint& point) override;
  // The caption, or the shared empty string.
  VString& GetText() override;
  // No redraw.
  bool SetText(const char* text) override;

  // A program releasing a captured button (not mouse tracking) also ends the capture.
  void SetPressed(bool on, bool fromMouse);
  bool IsPressed() const { return m_pressed; }
  std::uint32_t GetLastPressModifiers() const { return m_lastModifiers; }

 private:
  bool IsMomentary() const;

  bool m_pressed = false;
  VString* m_caption = nullptr;
  std::uint32_t m_lastModifiers = 0;
};

}  // namespace VCtrl
