#pragma once
// How knobs look and turn: a film strip or a single image (normal and focused), an
// optional background and needle strip, a cursor, the notch colour of the drawn needle,
// the pixels of drag per full turn (macro, and micro in fine mode), the positions of a
// rotary switch and an optional transfer function applied to the value before drawing.
#include "CtrlStyle.h"
#include "VColour.h"

namespace VFoundation {
class VImage;
class VMouseCursor;
}  // namespace VFoundation

namespace VCtrl {

using VFoundation::VColour;
using VFoundation::VImage;
using VFoundation::VMouseCursor;

enum CtrlKnobStyleFlag : std::uint32_t {
  kKnobVectorBehaviour = 8,
  kKnobShiftFine = 16,
  kKnobHideCursor = 32,
  kKnobAlphaBlit = 64,
  kKnobStripInverted = 128,
  kKnobRotarySwitch = 256,
};

class CtrlKnobStyle : public CtrlStyle {
 public:
  using TransferFunction = double (*)(double value);

  // The images and the cursor are retained; no background or needle image; a rotary
  // switch of 2 positions.
  explicit CtrlKnobStyle(VImage* normal = nullptr, VImage* focused = nullptr, VMouseCursor* cursor = nullptr,
                         const VColour& notch = VColour(0, 0, 0, 255), TransferFunction transfer = nullptr,
                         std::uint32_t flags = kKnobShiftFine, double macroScaler = 200.0, double microScaler = 2000.0,
                         VClass* record = nullptr);
  ~CtrlKnobStyle() override;

  static VClass* StaticClass();

  // The base part, the six option flags, the four images, the scalers and the switch
  // positions (written only when they differ from 200, 2000 and 2), "colNotch".
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  const char* GetFlagName(std::int32_t index) override;
  // The base dictionary plus the image names, a copy of the notch colour, the scalers
  // and the switch positions as values.
  VFoundation::VDictionary* GetProperties() override;
  // Each image is loaded afresh from its name, or dropped when its key is absent; an
  // absent switch-position count becomes 2.
  void SetProperties(VFoundation::VDictionary* properties) override;
  // 0 the background image.
  VImage* GetImageAt(std::int32_t index) override;

  VImage* GetBackgroundImage() const { return m_background; }
  VImage* GetNormalImage() const { return m_normal; }
  VImage* GetFocusedImage() const { return m_focused; }
  VImage* GetNeedleImage() const { return m_needle; }
  // Retain the new image and release the old.
  void SetBackgroundImage(VImage* image);
  void SetNeedleImage(VImage* image);
  VMouseCursor* GetCursor() const { return m_cursor; }
  const VColour& GetNotchColour() const { return m_notch; }
  double GetMacroScaler() const { return m_macro; }
  double GetMicroScaler() const { return m_micro; }
  std::int32_t GetRotaryPositions() const { return m_rotaryPositions; }
  void SetRotaryPositions(std::int32_t count) { m_rotaryPositions = count; }
  TransferFunction GetTransferFunction() const { return m_transfer; }

 private:
  VImage* m_background = nullptr;
  VImage* m_normal;
  VImage* m_focused;
  VImage* m_needle = nullptr;
  VMouseCursor* m_cursor;
  VColour m_notch;
  double m_macro;
  double m_micro;
  std::int32_t m_rotaryPositions = 2;
  TransferFunction m_transfer;
};

}  // namespace VCtrl
