#pragma once
// How tree views look: the styles of their scroll slider and of their up and down
// buttons. A tree view with any style draws no frame around its rows.
#include "CtrlStyle.h"

namespace VCtrl {

class CtrlButtonStyle;
class CtrlSliderStyle;

class CtrlTreeViewStyle : public CtrlStyle {
 public:
  // Each style is retained; any may be null.
  explicit CtrlTreeViewStyle(CtrlSliderStyle* sliderStyle = nullptr, CtrlButtonStyle* upStyle = nullptr,
                             CtrlButtonStyle* downStyle = nullptr, VClass* record = nullptr);
  ~CtrlTreeViewStyle() override;

  static VClass* StaticClass();

  CtrlSliderStyle* GetSliderStyle() const { return m_sliderStyle; }
  CtrlButtonStyle* GetUpButtonStyle() const { return m_upStyle; }
  CtrlButtonStyle* GetDownButtonStyle() const { return m_downStyle; }

 private:
  CtrlSliderStyle* m_sliderStyle;
  CtrlButtonStyle* m_upStyle;
  CtrlButtonStyle* m_downStyle;
};

}  // namespace VCtrl
