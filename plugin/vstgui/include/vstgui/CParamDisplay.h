#pragma once
// A control that shows its value as text over a background, with optional frame, 3D
// edges and shadow. Its drawText also draws the option menus' current entry.
#include <cstdint>

#include "vstgui/CColor.h"
#include "vstgui/CControl.h"

namespace VSTGUI {

// Style bits read by the text controls and the option menus.
enum : std::int32_t {
  kCheckStyle = 0x400,
  kPopupStyle = 0x200,
  kMultipleCheckStyle = 1,
  kShadowText = 4,
  k3DIn = 0x80,
  k3DOut = 0x100,
  kNoTextStyle = 0x800,
  kNoDrawStyle = 0x1000,
  kDoubleClickStyle = 0x2000,
  kNoFrame = 0x4000
};

using CParamDisplayConvert = void (*)(float value, char* text);
using CParamDisplayConvertWithData = void (*)(float value, char* text, void* userData);
using CParamDisplayString2Float = void (*)(char* text, float& value, void* userData);

class CParamDisplay : public CControl {
 public:
  CParamDisplay(const CRect& size, CBitmap* background = nullptr, std::int32_t style = 0);
  ~CParamDisplay() override;

  void draw(CDrawContext* context) override;
  bool isTypeOf(const char* className) const override;

  virtual void setFont(std::int32_t fontId);
  virtual void setFontColor(CColor colour);
  virtual void setBackColor(CColor colour);
  virtual void setFrameColor(CColor colour);
  virtual void setShadowColor(CColor colour);
  virtual void setHoriAlign(std::int32_t align);
  // Room kept free of text at the left and right, for what the background draws there (a
  // menu's arrow); the text is aligned within what is left.
  void setTextMargins(std::int32_t left, std::int32_t right);
  virtual void setStringConvert(CParamDisplayConvertWithData convert, void* userData);
  virtual void setStringConvert(CParamDisplayConvert convert);
  // Kept for owners; the toolkit never calls it.
  virtual void setString2FloatConvert(CParamDisplayString2Float convert);
  virtual void setStyle(std::int32_t style);
  virtual void setTxtFace(std::int32_t face);
  virtual void setTextTransparency(bool transparent);

  std::int32_t getFont() const { return fontId; }
  CColor getFontColor() const { return fontColor; }
  CColor getBackColor() const { return backColor; }
  CColor getFrameColor() const { return frameColor; }
  CColor getShadowColor() const { return shadowColor; }
  std::int32_t getHoriAlign() const { return horiTxtAlign; }
  std::int32_t getStyle() const { return style; }
  std::int32_t getTxtFace() const { return txtFace; }
  bool getTextTransparency() const { return bTextTransparencyEnabled; }

 protected:
  // Background, frame, edges, then the text unless there is none; `background` replaces
  // the control's bitmap.
  void drawText(CDrawContext* context, const char* text, CBitmap* background = nullptr);

  CParamDisplayConvert stringConvert = nullptr;
  CParamDisplayConvertWithData stringConvert2 = nullptr;
  CParamDisplayString2Float string2FloatConvert = nullptr;
  void* userData = nullptr;
  std::int32_t horiTxtAlign = 1;
  std::int32_t textMarginLeft = 0;
  std::int32_t textMarginRight = 0;
  std::int32_t style;
  std::int32_t fontId = 3;
  std::int32_t txtFace = 0;
  CColor fontColor = kColorWhite;
  CColor backColor = kColorBlack;
  CColor frameColor = kColorBlack;
  CColor shadowColor = kColorRed;
  bool bTextTransparencyEnabled = true;
};

}  // namespace VSTGUI
