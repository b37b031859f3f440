/*
 * Draws a string of which it owns a heap copy, made in setText and freed in the destructor.
 */
#include "vstgui/CTextLabel.h"

#include <cstdlib>
#include <cstring>

namespace VSTGUI {

CTextLabel::CTextLabel(const CRect& rect, const char* t, CBitmap* background, std::int32_t s)
    : CParamDisplay(rect, background, s) {
  setText(t);
}

CTextLabel::~CTextLabel() { std::free(text); }

void CTextLabel::draw(CDrawContext* context) {
  drawText(context, text);
  setDirty(false);
}

bool CTextLabel::isTypeOf(const char* className) const {
  if (className && std::strcmp(className, "CTextLabel") == 0) return true;
  return CParamDisplay::isTypeOf(className);
}

void CTextLabel::setText(const char* t) {
  // The constructor also comes through here, so text must start out null; free accepts that.
  std::free(text);
  text = t ? strdup(t) : nullptr;
}

}  // namespace VSTGUI
