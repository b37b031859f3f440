#pragma once
// A row of up to seven decimal digits, each drawn from a strip of ten digit images
// stacked top to bottom, at its own position.
#include <cstdint>

#include "vstgui/CControl.h"

namespace VSTGUI {

class CSpecialDigit : public CControl {
 public:
  // More than seven digits count as seven. Without positions the digits sit side by side
  // from the view's top-left, one bitmap width apart; positions are in the parent's
  // coordinates, like the view's size.
  CSpecialDigit(const CRect& size, CControlListener* listener, std::int32_t tag, std::int32_t dwPos,
                std::int32_t iNumbers, const std::int32_t* xpos, const std::int32_t* ypos, std::int32_t width,
                std::int32_t height, CBitmap* background);
  ~CSpecialDigit() override;

  void draw(CDrawContext* context) override;
  bool isTypeOf(const char* className) const override;

  // The value over the maximum, within 0..1.
  virtual float getNormValue() const;

  static constexpr std::int32_t kMaxDigits = 7;

 protected:
  std::int32_t iNumbers;
  std::int32_t xpos[kMaxDigits] = {};
  std::int32_t ypos[kMaxDigits] = {};
  std::int32_t width;
  std::int32_t height;
};

}  // namespace VSTGUI
