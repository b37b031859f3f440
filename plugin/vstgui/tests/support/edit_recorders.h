/*
 * Captures each reported control with its value at that moment in two parallel lists, and the edit
 * brackets as one string such as "begin 7;end 7;", so that one comparison checks both their order
 * and their number.
 */
#pragma once
// A listener and an editor that record what controls report, for the control tests.
#include <string>
#include <vector>

#include "vst/AEffGUIEditor.h"
#include "vstgui/CControl.h"

namespace toolkit_tests {

class RecordingListener : public VSTGUI::CControlListener {
 public:
  void valueChanged(VSTGUI::CDrawContext*, VSTGUI::CControl* control) override {
    controls.push_back(control);
    values.push_back(control->getValue());
  }
  void clear() {
    controls.clear();
    values.clear();
  }
  // Not owned: the pointers may be compared, but not followed once a control is gone.
  std::vector<VSTGUI::CControl*> controls;
  std::vector<float> values;
};

class RecordingEditor : public AEffGUIEditor {
 public:
  RecordingEditor() : AEffGUIEditor(nullptr) {}
  void beginEdit(VstInt32 index) override { log += "begin " + std::to_string(index) + ";"; }
  void endEdit(VstInt32 index) override { log += "end " + std::to_string(index) + ";"; }
  std::string log;
};

}  // namespace toolkit_tests
