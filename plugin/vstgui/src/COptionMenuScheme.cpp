/*
 * Measures and paints the rows of a popup menu, using five colours that start as the Windows menu
 * colours and can be replaced through setColors. getItemSize gives the room a row needs and
 * drawItem paints it. Both treat the exact text "-" as a separator, and both rely on kFontSmall
 * and kTextIndent, so a change to either must keep the two in step.
 */
#include "vstgui/COptionMenuScheme.h"

#include <cstring>
#include <string>

#include "vstgui/CDrawContext.h"
#include "win/window.h"

namespace VSTGUI {

COptionMenuScheme* gOptionMenuScheme = nullptr;

namespace {

constexpr std::int32_t kItemHeight = 18;
constexpr std::int32_t kSeparatorWidth = 6;
constexpr std::int32_t kTextIndent = 18;
constexpr std::int32_t kTabColumn = 50;

// The system colour carries no alpha, so 255 is supplied to make it opaque. Red sits in the lowest
// byte: 0x00FF8000 becomes red 0, green 128, blue 255.
CColor systemColour(int index) {
  const win::DWORD c = win::GetSysColor(index);
  return CColor{win::GetRValue(c), win::GetGValue(c), win::GetBValue(c), 255};
}

}  // namespace

COptionMenuScheme::COptionMenuScheme()
    : backgroundColor(systemColour(win::COLOR_MENU)),
      selectionColor(systemColour(win::COLOR_HIGHLIGHT)),
      textColor(systemColour(win::COLOR_MENUTEXT)),
      hiliteTextColor(systemColour(win::COLOR_HIGHLIGHTTEXT)),
      disableTextColor(systemColour(win::COLOR_GRAYTEXT)) {}

COptionMenuScheme::~COptionMenuScheme() = default;

void COptionMenuScheme::setColors(CColor background, CColor selection, CColor text, CColor hiliteText,
                                  CColor disableText) {
  backgroundColor = background;
  selectionColor = selection;
  textColor = text;
  hiliteTextColor = hiliteText;
  disableTextColor = disableText;
}

void COptionMenuScheme::getItemSize(const char* text, CDrawContext* context, CPoint& size) {
  size.v = kItemHeight;
  if (text && std::strcmp(text, "-") == 0) {
    size.h = kSeparatorWidth;
    return;
  }
  // The font must be set before measuring, because the width depends on it.
  context->setFont(kFontSmall);
  size.h = context->getStringWidth(text ? text : "") + kTextIndent;
}

void COptionMenuScheme::drawItem(const char* text, std::int32_t, std::int32_t state, CDrawContext* context,
                                 const CRect& rect) {
  const bool selected = (state & kSelected) != 0;
  const bool disabled = (state & kDisabled) != 0;
  // Disabled wins over selected, so a greyed row never shows the highlight. The fill comes before
  // the null check, so a row without text is still cleared.
  context->setFillColor(selected && !disabled ? selectionColor : backgroundColor);
  context->setFrameColor(selected && !disabled ? selectionColor : backgroundColor);
  context->drawRect(rect, kDrawFilledAndStroked);
  if (!text) return;

  if (std::strcmp(text, "-") == 0) {
    // For a row from 40 to 58 the dark line falls at 49 and the light one at 50, giving an
    // engraved groove.
    const std::int32_t y = rect.top + rect.height() / 2;
    context->setLineWidth(1);
    context->setFrameColor(CColor{0, 0, 0, 150});
    context->moveTo(CPoint(rect.left, y));
    context->lineTo(CPoint(rect.right, y));
    context->setFrameColor(CColor{255, 255, 255, 150});
    context->moveTo(CPoint(rect.left, y + 1));
    context->lineTo(CPoint(rect.right, y + 1));
    return;
  }

  const CColor ink = disabled ? disableTextColor : selected ? hiliteTextColor : textColor;
  if (state & kChecked) {
    const std::int32_t middle = rect.top + rect.height() / 2;
    context->setFillColor(ink);
    context->setFrameColor(ink);
    // The check mark is a square that ends 8 pixels before the text indent.
    context->drawRect(CRect(rect.left + 4, middle - 3, rect.left + 10, middle + 3), kDrawFilledAndStroked);
  }
  context->setFont(kFontSmall);
  context->setFontColor(ink);
  const std::string all(text);
  // "Copy\tCtrl+C" puts "Copy" at the indent and "Ctrl+C" in the column at the right. Without a
  // tab, find returns npos and substr takes the whole text.
  const std::size_t tab = all.find('\t');
  const CRect left(rect.left + kTextIndent, rect.top, rect.right, rect.bottom);
  context->drawString(all.substr(0, tab).c_str(), left, 0, kLeftText);
  if (tab != std::string::npos) {
    const CRect right(rect.right - kTabColumn, rect.top, rect.right, rect.bottom);
    context->drawString(all.substr(tab + 1).c_str(), right, 0, kLeftText);
  }
}

}  // namespace VSTGUI
