#pragma once
// The library's colour: four components kept within 0..255, an optional name, and
// conversions to the Windows colour value, unit floats, HSL and text.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VColour : public VObject {
 public:
  // Black, alpha 255.
  VColour();
  // Each component limited to 0..255.
  VColour(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha, const char* name = nullptr);
  // Red in the low byte, then green, then blue; alpha 255.
  explicit VColour(std::uint32_t colorref, const char* name = nullptr);
  // Components and name: the copy is named too.
  VColour(const VColour& other);
  VColour& operator=(const VColour& other);
  ~VColour() override;

  static VClass* StaticClass();

  // Shared stock colours, made on first use; callers neither retain nor release them.
  static VColour* Black();
  static VColour* Blue();
  static VColour* Green();
  static VColour* Grey();
  static VColour* LightBlue();
  static VColour* LightGrey();
  static VColour* LightGreen();
  static VColour* LightRed();
  static VColour* Red();
  static VColour* White();
  static VColour* Yellow();

  // How many colours carry a name at the moment.
  static std::int32_t CountNamedColours();

  // VObject
  // A new colour with the same components and name.
  VColour* Copy() override;
  // Only an object of the very class "VColour" with the same components; names aside.
  bool IsEqual(VObject* other) override;
  // "red", "green", "blue", "alpha"; a missing attribute leaves its component unchanged,
  // and values read are limited to 0..255 like every other way in.
  bool SerializeAsXML(VXMLFile& file) override;

  std::int32_t GetRed() const { return m_red; }
  std::int32_t GetGreen() const { return m_green; }
  std::int32_t GetBlue() const { return m_blue; }
  std::int32_t GetAlpha() const { return m_alpha; }
  void SetRed(std::int32_t value);
  void SetGreen(std::int32_t value);
  void SetBlue(std::int32_t value);
  void SetAlpha(std::int32_t value);
  void SetRGBA(std::int32_t red, std::int32_t green, std::int32_t blue, std::int32_t alpha);

  // Component / 255.
  float GetRedFloat() const;
  float GetGreenFloat() const;
  float GetBlueFloat() const;
  // x * 255 truncated toward zero, then limited to 0..255.
  void SetRedFloat(float value);
  void SetGreenFloat(float value);
  void SetBlueFloat(float value);

  // red + 256 green + 65536 blue.
  std::uint32_t ToCOLORREF() const;

  // All in 0..1; alpha is not involved.
  void GetHSL(float& hue, float& lightness, float& saturation) const;
  void SetHSL(float hue, float lightness, float saturation);

  // A new string "r, g, b, a", or an empty one when empty is set; the caller releases it.
  VString* GetTextValue(bool empty = false) const;
  // Up to four comma-separated values, each limited to 0..255; missing ones become 0.
  void SetTextValue(const char* text);

  // Null when unnamed.
  const char* GetName() const { return m_name; }
  // A copy of text; null removes the name.
  void SetName(const char* text);

 private:
  std::int32_t m_red = 0;
  std::int32_t m_green = 0;
  std::int32_t m_blue = 0;
  std::int32_t m_alpha = 255;
  char* m_name = nullptr;
};

}  // namespace VFoundation
