#pragma once
// What a form shows in place of a control whose class this program does not know: a
// white box with the missing class's name, so that the rest of the form still loads.
#include "Ctrl.h"

namespace VCtrl {

class CtrlClassView : public Ctrl {
 public:
  explicit CtrlClassView(VClass* record = nullptr);

  static VClass* StaticClass();

  // Writing adds "class": the class name it stands for (its text).
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;
  // No children are drawn.
  void DrawContent(IGraphicsContext& context) override;
};

}  // namespace VCtrl
