#include "TestGuiEditor.h"

#include "vst/AudioEffectX.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "vstgui/COnOffButton.h"

using namespace VSTGUI;

TestGuiEditor::TestGuiEditor(AudioEffectX* effect, VstInt32 switchParameter)
    : AEffGUIEditor(effect), switchParameter_(switchParameter) {
  rect = ERect{0, 0, kHeight, kWidth};
}

bool TestGuiEditor::open(void* parent) {
  AEffGUIEditor::open(parent);
  auto* newFrame = new CFrame(CRect(0, 0, kWidth, kHeight), parent, this);
  // No window of its own: the parent was refused (no display, no such window).
  if (!newFrame->getSystemWindow()) {
    newFrame->forget();
    AEffGUIEditor::close();
    return false;
  }
  newFrame->setBackgroundColor(kColorGrey);
  auto* bitmap = new CBitmap(kButtonBitmap);
  auto* button = new COnOffButton(
      CRect(kButtonLeft, kButtonTop, kButtonLeft + kButtonWidth, kButtonTop + kButtonHeight), this, switchParameter_,
      bitmap);
  bitmap->forget();
  button->setValue(effect->getParameter(switchParameter_));
  newFrame->addView(button);
  frame = newFrame;
  return true;
}

void TestGuiEditor::close() {
  if (frame) frame->forget();
  frame = nullptr;
  AEffGUIEditor::close();
}

void TestGuiEditor::valueChanged(CDrawContext*, CControl* control) {
  if (control && control->getTag() == switchParameter_)
    static_cast<AudioEffectX*>(effect)->setParameterAutomated(switchParameter_, control->getValue());
}
