#pragma once
// How buttons look and behave: an image per state (up, down, mouse-over), a cursor, the
// colours of the default look and an optional press hit-test; the flags choose momentary
// or toggle behaviour, when a momentary button reports, and how images are drawn.
#include "CtrlStyle.h"
#include "VColour.h"

namespace VFoundation {
class VImage;
class VMouseCursor;
}  // namespace VFoundation

namespace VCtrl {

class CtrlButton;
using VFoundation::VColour;
using VFoundation::VImage;
using VFoundation::VMouseCursor;

enum CtrlButtonStyleFlag : std::uint32_t {
  kButtonMomentary = 8,
  kButtonSendOnMouseDown = 16,
  kButtonTransparent = 32,
  kButtonNoGraphics = 64,
  kButtonNoDrawDisabled = 128,
  kButtonCaptionOverImage = 512,
};

class CtrlButtonStyle : public CtrlStyle {
 public:
  // Decides whether a point hits the button; answering false refuses a press.
  using PressHitTest = bool (*)(CtrlButton* button, const SPoint& point);

  // Images and cursor are retained. Colours: border and fill-on black, fill-off white.
  CtrlButtonStyle(VImage* up = nullptr, VImage* down = nullptr, VImage* mouseOver = nullptr,
                  VMouseCursor* cursor = nullptr, std::uint32_t flags = kButtonMomentary, VClass* record = nullptr);
  ~CtrlButtonStyle() override;

  static VClass* StaticClass();

  // The base part, the five option flags, the three images by file name, then the colours
  // (written only when they differ from their defaults).
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  const char* GetFlagName(std::int32_t index) override;
  // The base dictionary plus the image names and copies of the colours.
  VFoundation::VDictionary* GetProperties() override;
  // Each image is loaded afresh from its name, or dropped when its key is absent; colours
  // present are copied.
  void SetProperties(VFoundation::VDictionary* properties) override;
  // 0 the up image.
  VImage* GetImageAt(std::int32_t index) override;

  VImage* GetUpImage() const { return m_up; }
  VImage* GetDownImage() const { return m_down; }
  VImage* GetMouseOverImage() const { return m_mouseOver; }
  VMouseCursor* GetCursor() const { return m_cursor; }
  const VColour& GetBorderColour() const { return m_border; }
  const VColour& GetFillOnColour() const { return m_fillOn; }
  const VColour& GetFillOffColour() const { return m_fillOff; }
  void SetBorderColour(const VColour& colour) { m_border = colour; }
  void SetFillOnColour(const VColour& colour) { m_fillOn = colour; }
  void SetFillOffColour(const VColour& colour) { m_fillOff = colour; }
  PressHitTest GetPressHitTest() const { return m_pressHitTest; }
  void SetPressHitTest(PressHitTest function) { m_pressHitTest = function; }

 private:
  VImage* m_up;
  VImage* m_down;
  VImage* m_mouseOver;
  VMouseCursor* m_cursor;
  VColour m_border{0, 0, 0, 255};
  VColour m_fillOn{0, 0, 0, 255};
  VColour m_fillOff{255, 255, 255, 255};
  PressHitTest m_pressHitTest = nullptr;
};

}  // namespace VCtrl
