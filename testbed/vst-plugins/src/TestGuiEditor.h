#pragma once
// An editor made of the toolkit: a frame with an on/off button for a switch parameter and
// a text field for a parameter typed in as a number. It stands in for a real plug-in's
// editor wherever a host's editor paths are tested.
#include "vst/AEffGUIEditor.h"
#include "vstgui/CControlListener.h"

class AudioEffectX;

class TestGuiEditor : public AEffGUIEditor, public VSTGUI::CControlListener {
 public:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 120;
  // The button, in editor coordinates; its bitmap holds off above on.
  static constexpr int kButtonLeft = 70;
  static constexpr int kButtonTop = 50;
  static constexpr int kButtonWidth = 60;
  static constexpr int kButtonHeight = 20;
  static constexpr int kButtonBitmap = 10001;
  // The text field: a number from 0 to 1.
  static constexpr int kFieldLeft = 40;
  static constexpr int kFieldTop = 85;
  static constexpr int kFieldWidth = 120;
  static constexpr int kFieldHeight = 20;

  TestGuiEditor(AudioEffectX* effect, VstInt32 switchParameter, VstInt32 typedParameter);

  bool open(void* parent) override;
  void close() override;
  void valueChanged(VSTGUI::CDrawContext* context, VSTGUI::CControl* control) override;

 private:
  VstInt32 switchParameter_;
  VstInt32 typedParameter_;
};
