#pragma once
// How sliders look: track and thumb colours, optional thumb, track and histogram images,
// a cursor and the number of snap positions for clicks on the track. The flags flip the
// direction, draw a histogram bar, make shift drags fine, stretch the thumb image to the
// thumb proportion, or forbid dragging.
#include "CtrlStyle.h"
#include "VColour.h"
#include "VValue.h"

namespace VFoundation {
class VImage;
class VMouseCursor;
}  // namespace VFoundation

namespace VCtrl {

using VFoundation::VColour;
using VFoundation::VImage;
using VFoundation::VMouseCursor;
using VFoundation::VValue;

enum CtrlSliderStyleFlag : std::uint32_t {
  kSliderFlipDirection = 8,
  kSliderHistogram = 16,
  kSliderShiftFine = 32,
  kSliderScaleKnob = 64,
  kSliderNoDrag = 128,
};

class CtrlSliderStyle : public CtrlStyle {
 public:
  // The images are retained, the cursor is not. Fill white, no snap steps.
  CtrlSliderStyle(const VColour& border = VColour(0, 0, 0, 255), const VColour& slider = VColour(0, 0, 0, 255),
                  std::uint32_t flags = kSliderShiftFine, VMouseCursor* cursor = nullptr, VImage* knobOff = nullptr,
                  VImage* backingStrip = nullptr, VImage* altBackingStrip = nullptr, VImage* knobOn = nullptr,
                  VClass* record = nullptr);
  ~CtrlSliderStyle() override;

  static VClass* StaticClass();

  // The base part, the five option flags, the four images by file name, the three colours
  // and "snapSteps" as objects.
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  const char* GetFlagName(std::int32_t index) override;
  // The base dictionary plus the image names and copies of the colours and snap steps.
  VFoundation::VDictionary* GetProperties() override;
  // Keys present replace their member (images loaded afresh by name); absent keys keep it.
  void SetProperties(VFoundation::VDictionary* properties) override;
  // 0 the border, 1 the slider colour.
  const VColour* GetColourAt(std::int32_t index) override;

  // Components and name.
  void SetFillColour(const VColour& colour) { m_fill = colour; }
  const VColour& GetBorderColour() const { return m_border; }
  const VColour& GetSliderColour() const { return m_slider; }
  const VColour& GetFillColour() const { return m_fill; }
  VMouseCursor* GetCursor() const { return m_cursor; }
  VImage* GetKnobOffImage() const { return m_knobOff; }
  VImage* GetKnobOnImage() const { return m_knobOn; }
  VImage* GetBackingStrip() const { return m_backingStrip; }
  VImage* GetAltBackingStrip() const { return m_altBackingStrip; }
  VValue& GetSnapSteps() { return m_snapSteps; }

 private:
  VColour m_border;
  VColour m_slider;
  VColour m_fill{255, 255, 255, 255};
  VMouseCursor* m_cursor;
  VImage* m_knobOff;
  VImage* m_knobOn;
  VImage* m_backingStrip;
  VImage* m_altBackingStrip;
  VValue m_snapSteps;
};

}  // namespace VCtrl
