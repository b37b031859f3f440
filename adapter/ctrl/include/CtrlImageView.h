#pragma once
// A view whose model is an image, stretched over the whole control. It has no style class
// of its own: any style that leads with colours gives the border (first colour, style
// flag 8) and the background (second colour, flag 16); without a style it shows a white
// background and a black border.
#include "CtrlView.h"

namespace VCtrl {

enum CtrlImageViewStyleFlag : std::uint32_t {
  kImageViewBorder = 8,
  kImageViewBackground = 16,
};

class CtrlImageView : public CtrlView {
 public:
  explicit CtrlImageView(CtrlStyle* style = nullptr, VClass* record = nullptr);
  ~CtrlImageView() override;

  static VClass* StaticClass();

  // Background, the model when it is an image, border.
  void DrawContent(IGraphicsContext& context) override;
};

}  // namespace VCtrl
