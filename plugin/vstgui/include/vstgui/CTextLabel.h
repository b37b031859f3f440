#pragma once
// A fixed text drawn with the look of CParamDisplay.
#include "vstgui/CParamDisplay.h"

namespace VSTGUI {

class CTextLabel : public CParamDisplay {
 public:
  CTextLabel(const CRect& size, const char* text = nullptr, CBitmap* background = nullptr, std::int32_t style = 0);
  ~CTextLabel() override;

  void draw(CDrawContext* context) override;
  bool isTypeOf(const char* className) const override;

  // Keeps a copy; asks for no redraw.
  virtual void setText(const char* text);
  virtual const char* getText() const { return text; }

 private:
  char* text = nullptr;
};

}  // namespace VSTGUI
