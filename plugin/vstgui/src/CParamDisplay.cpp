/*
 * Shows a control's value as text. draw turns the value into a string, through a converter
 * callback if one is set, and hands it to drawText, which paints the background, an optional
 * raised or sunken edge and then the text, shortened to fit between the margins. The appearance
 * setters that request a redraw compare before they store, so setting the same value again costs
 * no repaint.
 */
#include "vstgui/CParamDisplay.h"

#include <string>

#include <cstdio>
#include <cstring>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& rect, CBitmap* background, std::int32_t s)
    : CControl(rect, nullptr, 0, background), style(s) {
  // A display with kNoDrawStyle starts clean, since drawText would paint nothing for it.
  setDirty((style & kNoDrawStyle) == 0);
}

CParamDisplay::~CParamDisplay() = default;

void CParamDisplay::draw(CDrawContext* context) {
  // The converters are not told the buffer size, so they must write at most 255 characters and a
  // terminator. The one taking user data wins over the plain one; with neither, 0.5 shows as
  // "0.50".
  char text[256] = {0};
  if (stringConvert2)
    stringConvert2(value, text, userData);
  else if (stringConvert)
    stringConvert(value, text);
  else
    std::snprintf(text, sizeof text, "%2.2f", static_cast<double>(value));
  drawText(context, text);
}

bool CParamDisplay::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CParamDisplay") == 0) return true;
  return CControl::isTypeOf(className);
}

void CParamDisplay::drawText(CDrawContext* context, const char* text, CBitmap* background) {
  // Cleared before the early return, so that a display that draws nothing does not stay dirty.
  setDirty(false);
  if (style & kNoDrawStyle) return;

  // A bitmap passed in replaces the control's own for this call only.
  CBitmap* bitmap = background ? background : pBackground;
  if (bitmap) {
    if (bTransparencyEnabled)
      bitmap->drawTransparent(context, size, backOffset);
    else
      bitmap->draw(context, size, backOffset);
  } else if (!bTransparencyEnabled) {
    context->setFillColor(backColor);
    context->fillRect(size);
    // The plain frame is left out when a 3D edge follows, as that edge is drawn below in its
    // place.
    if (!(style & (kNoFrame | k3DIn | k3DOut))) {
      context->setFrameColor(frameColor);
      context->drawRect(size);
    }
  }

  if (style & (k3DIn | k3DOut)) {
    // A size of (0, 0, 100, 20) gives corners at (0, 1) and (99, 19), which keeps the right and
    // bottom lines within the view.
    CRect r(size);
    r.right--;
    r.top++;
    r.bottom--;
    context->setLineWidth(1);
    // The first colour draws the left and top lines, the second the right and bottom; swapping
    // them turns raised into sunken. k3DIn wins if both styles are set.
    const CColor first = (style & k3DIn) ? backColor : frameColor;
    const CColor second = (style & k3DIn) ? frameColor : backColor;
    context->setFrameColor(first);
    context->moveTo(CPoint(r.left, r.bottom));
    context->lineTo(CPoint(r.left, r.top));
    context->lineTo(CPoint(r.right, r.top));
    context->setFrameColor(second);
    context->moveTo(CPoint(r.right, r.top));
    context->lineTo(CPoint(r.right, r.bottom));
    context->lineTo(CPoint(r.left, r.bottom));
  }

  if ((style & kNoTextStyle) || !text) return;

  CRect area(size);
  area.left += textMarginLeft;
  area.right -= textMarginRight;
  CRect oldClip;
  context->getClipRect(oldClip);
  CRect clip(area);
  // Intersected with the caller's clip so that text cannot spill outside it. The old clip is put
  // back at the end, so a return added in between would have to restore it too.
  clip.bound(oldClip);
  context->setClipRect(clip);
  context->setFont(fontId, 0, txtFace);
  // A text too long for its place shows from its start, cut at the end with an ellipsis.
  std::string shortened;
  std::int32_t align = horiTxtAlign;
  if (context->getStringWidth(text) > area.width()) {
    shortened = text;
    // The ellipsis is measured along with the text. If even that does not fit, the string runs
    // empty and "..." alone is drawn, cut by the clip.
    while (!shortened.empty() && context->getStringWidth((shortened + "...").c_str()) > area.width()) {
      // One whole character: its continuation bytes, then the byte that leads it.
      unsigned char last = 0;
      // For a final "é" (bytes C3 A9), A9 is a continuation byte and the loop goes on; C3 is not,
      // so it is removed and the loop stops.
      do {
        last = static_cast<unsigned char>(shortened.back());
        shortened.pop_back();
      } while (!shortened.empty() && (last & 0xC0) == 0x80);
    }
    shortened += "...";
    // text now points into shortened, which must therefore live until the last drawString.
    text = shortened.c_str();
    align = kLeftText;
  }
  const std::int16_t opaque = bTextTransparencyEnabled ? 0 : 1;
  // Drawn first, one pixel right and down, so that the real text lands on top.
  if (style & kShadowText) {
    CRect shadow(area);
    shadow.offset(1, 1);
    context->setFontColor(shadowColor);
    context->drawString(text, shadow, opaque, align);
  }
  context->setFontColor(fontColor);
  context->drawString(text, area, opaque, align);
  context->setClipRect(oldClip);
}

void CParamDisplay::setTextMargins(std::int32_t left, std::int32_t right) {
  if (left != textMarginLeft || right != textMarginRight) setDirty();
  textMarginLeft = left;
  textMarginRight = right;
}

void CParamDisplay::setFont(std::int32_t id) {
  if (fontId != id) setDirty();
  fontId = id;
}

void CParamDisplay::setFontColor(CColor colour) {
  if (fontColor != colour) setDirty();
  fontColor = colour;
}

void CParamDisplay::setBackColor(CColor colour) {
  if (backColor != colour) setDirty();
  backColor = colour;
}

void CParamDisplay::setFrameColor(CColor colour) {
  if (frameColor != colour) setDirty();
  frameColor = colour;
}

void CParamDisplay::setShadowColor(CColor colour) {
  if (shadowColor != colour) setDirty();
  shadowColor = colour;
}

void CParamDisplay::setHoriAlign(std::int32_t align) {
  if (horiTxtAlign != align) setDirty();
  horiTxtAlign = align;
}

void CParamDisplay::setStringConvert(CParamDisplayConvertWithData convert, void* data) {
  stringConvert2 = convert;
  userData = data;
}

void CParamDisplay::setStringConvert(CParamDisplayConvert convert) { stringConvert = convert; }

void CParamDisplay::setString2FloatConvert(CParamDisplayString2Float convert) { string2FloatConvert = convert; }

void CParamDisplay::setStyle(std::int32_t s) {
  if (style != s) setDirty();
  style = s;
}

void CParamDisplay::setTxtFace(std::int32_t face) {
  if (txtFace != face) setDirty();
  txtFace = face;
}

void CParamDisplay::setTextTransparency(bool transparent) { bTextTransparencyEnabled = transparent; }

}  // namespace VSTGUI
