/*
 * Builds the toolkit editor inside a parent window given by the host and turns what the user does
 * there into automated parameter changes. Opening creates the frame and fills both controls from
 * the effect's current values; later changes come back through the listener, told apart by control
 * tag, which is the parameter index itself. Closing drops the frame, and the next opening builds a
 * new one.
 */
#include "TestGuiEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "vst/AudioEffectX.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "vstgui/COnOffButton.h"
#include "vstgui/CTextEdit.h"

using namespace VSTGUI;

TestGuiEditor::TestGuiEditor(AudioEffectX* effect, VstInt32 switchParameter, VstInt32 typedParameter)
    : AEffGUIEditor(effect), switchParameter_(switchParameter), typedParameter_(typedParameter) {
  // ERect runs top, left, bottom, right, so the height comes before the width.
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
  auto* button =
      new COnOffButton(CRect(kButtonLeft, kButtonTop, kButtonLeft + kButtonWidth, kButtonTop + kButtonHeight), this,
                       switchParameter_, bitmap);
  // The button holds its own reference to the bitmap; this gives back the one from new.
  bitmap->forget();
  button->setValue(effect->getParameter(switchParameter_));
  newFrame->addView(button);
  auto* field = new CTextEdit(CRect(kFieldLeft, kFieldTop, kFieldLeft + kFieldWidth, kFieldTop + kFieldHeight), this,
                              typedParameter_);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(effect->getParameter(typedParameter_)));
  field->setText(text);
  field->setBackColor(kColorWhite);
  field->setFontColor(kColorBlack);
  newFrame->addView(field);
  // Set only once both controls are in place, so a refused parent never leaves a dropped frame
  // here for close to forget again.
  frame = newFrame;
  return true;
}

void TestGuiEditor::close() {
  if (frame) frame->forget();
  frame = nullptr;
  AEffGUIEditor::close();
}

void TestGuiEditor::valueChanged(CDrawContext*, CControl* control) {
  if (!control) return;
  auto* plugin = static_cast<AudioEffectX*>(effect);
  if (control->getTag() == switchParameter_) plugin->setParameterAutomated(switchParameter_, control->getValue());
  // The type test guards the cast below it.
  if (control->getTag() == typedParameter_ && control->isTypeOf("CTextEdit")) {
    char text[256];
    static_cast<CTextEdit*>(control)->getText(text);
    char* end = nullptr;
    // "0.5x" stops at the x and is ignored, empty text leaves end at text, and "2" is taken as 1.
    const float value = std::strtof(text, &end);
    // Anything but a number leaves the parameter as it was.
    if (end != text && *end == 0 && std::isfinite(value))
      plugin->setParameterAutomated(typedParameter_, std::clamp(value, 0.0f, 1.0f));
  }
}
