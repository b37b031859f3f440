#pragma once
// How owner-drawn option menu items look: the system's menu colours, font 4 of the
// standard fonts, 18-pixel items, a filled square for a checked item, a tab splitting the
// text into a left part and a part 50 pixels before the right edge, and separators of
// two lines. A menu draws its popup through a scheme when it has one or the process has
// one (gOptionMenuScheme); the frame passes the platform's measure and draw requests on.
#include <cstdint>

#include "vstgui/CColor.h"
#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"
#include "vstgui/CReferenceCounter.h"

namespace VSTGUI {

class CDrawContext;

class COptionMenuScheme : public CReferenceCounter {
 public:
  // Item state bits.
  enum { kChecked = 1, kDisabled = 2, kSelected = 4 };

  COptionMenuScheme();
  ~COptionMenuScheme() override;

  virtual void getItemSize(const char* text, CDrawContext* context, CPoint& size);
  virtual void drawItem(const char* text, std::int32_t itemId, std::int32_t state, CDrawContext* context,
                        const CRect& rect);

  void setColors(CColor background, CColor selection, CColor text, CColor hiliteText, CColor disableText);

 protected:
  CColor backgroundColor;
  CColor selectionColor;
  CColor textColor;
  CColor hiliteTextColor;
  CColor disableTextColor;
};

// The process's scheme for every option menu of this plug-in file; none by default.
extern COptionMenuScheme* gOptionMenuScheme;

}  // namespace VSTGUI
