#pragma once
// How panels look: a background image, or a fill and a border colour. Forms write each
// colour only when it differs from its default (black border, white fill).
#include "CtrlStyle.h"
#include "VColour.h"

namespace VFoundation {
class VImage;
}

namespace VCtrl {

using VFoundation::VColour;
using VFoundation::VImage;

class CtrlPanelStyle : public CtrlStyle {
 public:
  // The image is retained.
  explicit CtrlPanelStyle(VImage* background = nullptr, std::uint32_t flags = 0, VClass* record = nullptr);
  ~CtrlPanelStyle() override;

  static VClass* StaticClass();

  // The base part, "imBackground", then "colBorder" and "colFill" as objects.
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // The base dictionary plus the image's name and copies of both colours.
  VFoundation::VDictionary* GetProperties() override;
  // Keys present replace their member (the image loaded afresh by name).
  void SetProperties(VFoundation::VDictionary* properties) override;
  // 0 the border, 1 the fill.
  const VColour* GetColourAt(std::int32_t index) override;
  // 0 the background image.
  VImage* GetImageAt(std::int32_t index) override;

  VImage* GetBackgroundImage() const { return m_background; }
  void SetBackgroundImage(VImage* image);
  const VColour& GetBorderColour() const { return m_border; }
  const VColour& GetFillColour() const { return m_fill; }
  // Components and name.
  void SetBorderColour(const VColour& colour) { m_border = colour; }
  void SetFillColour(const VColour& colour) { m_fill = colour; }

 private:
  VImage* m_background;
  VColour m_border{0, 0, 0, 255};
  VColour m_fill{255, 255, 255, 255};
};

}  // namespace VCtrl
