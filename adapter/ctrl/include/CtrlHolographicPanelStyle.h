#pragma once
// How holographic panels look: their face image, and the styles and places of their
// Close and Help buttons. Flag 8 leaves the Help button out; flag 16 keeps the first
// placing from putting the Close button in (a later layout still does).
#include "CtrlStyle.h"
#include "VPoint.h"

namespace VFoundation {
class VImage;
}

namespace VCtrl {

class CtrlButtonStyle;
using VFoundation::VImage;
using VFoundation::VPoint;

enum CtrlHolographicPanelStyleFlag : std::uint32_t {
  kHoloNoHelpButton = 8,
  kHoloNoCloseAtCreate = 16,
  kHoloSubClassFirst = 32,
};

class CtrlHolographicPanelStyle : public CtrlStyle {
 public:
  // The image and both button styles are retained; the locations are copied.
  explicit CtrlHolographicPanelStyle(VImage* background = nullptr, CtrlButtonStyle* dismissStyle = nullptr,
                                     const SPoint& dismissLocation = {0, 0}, CtrlButtonStyle* helpStyle = nullptr,
                                     const SPoint& helpLocation = {20, 0}, std::uint32_t flags = 0,
                                     VClass* record = nullptr);
  ~CtrlHolographicPanelStyle() override;

  static VClass* StaticClass();

  // The base part, "imBackground", "dismissButtonLocation" and "helpButtonLocation".
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // Bit 8 "NoHelpButton", bit 32 "SubClassFirst"; bit 16 has no name.
  const char* GetFlagName(std::int32_t index) override;
  // The base dictionary plus the image's name and copies of both locations.
  VFoundation::VDictionary* GetProperties() override;
  // Keys present replace their member; a failed image load leaves no image.
  void SetProperties(VFoundation::VDictionary* properties) override;
  // 0 the face image.
  VImage* GetImageAt(std::int32_t index) override;

  VImage* GetBackgroundImage() const { return m_background; }
  CtrlButtonStyle* GetDismissStyle() const { return m_dismissStyle; }
  CtrlButtonStyle* GetHelpStyle() const { return m_helpStyle; }
  SPoint GetDismissLocation() const { return m_dismissLocation.GetPoint(); }
  SPoint GetHelpLocation() const { return m_helpLocation.GetPoint(); }

 private:
  VImage* m_background;
  CtrlButtonStyle* m_dismissStyle;
  VPoint m_dismissLocation;
  CtrlButtonStyle* m_helpStyle;
  VPoint m_helpLocation;
};

}  // namespace VCtrl
