// CControl: dirty state, the control-click reset, the edit bracket through the frame to
// the editor, and double clicks.
#include <gtest/gtest.h>

#include "toolkit_test_support.h"
#include "vst/AEffGUIEditor.h"
#include "vstgui/CControl.h"
#include "win/clock.h"
#include "win/input.h"
#include "win/testing/clock.h"

using namespace toolkit_tests;

namespace {

// The smallest concrete control: drawing paints nothing and only clears the dirty state, so a
// redraw can change isDirty but never a pixel.
class PlainControl : public CControl {
 public:
  using CControl::CControl;
  void draw(CDrawContext*) override { setDirty(false); }
};

class ValueChangeRecorder : public CControlListener {
 public:
  void valueChanged(CDrawContext*, CControl* control) override { changes.push_back(control->getValue()); }
  std::vector<float> changes;
};

class RecordingEditor : public AEffGUIEditor {
 public:
  // There is no effect behind this editor, so whatever a test routes through it has to cope with a
  // null one.
  RecordingEditor() : AEffGUIEditor(nullptr) {}
  void beginEdit(VstInt32 index) override { log += "begin " + std::to_string(index) + ";"; }
  void endEdit(VstInt32 index) override { log += "end " + std::to_string(index) + ";"; }
  // Both calls append to one string, so a single comparison checks the indices, the number of
  // calls and their order.
  std::string log;
};

}  // namespace

TEST(Control, DirtyStateFollowsValueAndFlag) {
  PlainControl control(CRect(0, 0, 10, 10), nullptr, 3);
  EXPECT_TRUE(control.isDirty()) << "old value 1.0, value 0.0";
  control.setDirty(false);
  EXPECT_FALSE(control.isDirty());
  // Clearing the dirty state above made 0 the old value. With the value at -1, marking the control
  // dirty must leave an old value other than -1, or comparing the two would show no change.
  control.setValue(-1.f);
  control.setDirty(true);
  EXPECT_FLOAT_EQ(control.getOldValue(), 0.f) << "differs from -1";
  control.setDirty(false);
  control.setDirty(true);
  EXPECT_TRUE(control.isDirty());
  control.setDirty(false);
  control.setValue(7.f);
  EXPECT_TRUE(control.isDirty());
  EXPECT_FLOAT_EQ(control.getValue(), 7.f) << "stored beyond the range";
  // setValue stores what it is given, and only bounceValue brings it back into the range: 7
  // becomes 1 here, and -3 becomes 0 below.
  control.bounceValue();
  EXPECT_FLOAT_EQ(control.getValue(), 1.f);
  control.setValue(-3.f);
  control.bounceValue();
  EXPECT_FLOAT_EQ(control.getValue(), 0.f);
  EXPECT_TRUE(control.isTypeOf("CControl"));
  EXPECT_TRUE(control.isTypeOf("CView"));
  EXPECT_FALSE(control.isTypeOf("CViewContainer"));
}

class ControlInFrame : public HostWindowTest {
 protected:
  // The base class comes first because the frame is built on its host window. The double click
  // time of 100 ms is deliberately below 250 ms, so that the interval test can see the lower limit
  // at work.
  void SetUp() override {
    HostWindowTest::SetUp();
    win::SetDoubleClickTime(100);
    frame = new VSTGUI::CFrame(CRect(0, 0, 200, 120), host, &editor);
    control = new PlainControl(CRect(10, 10, 30, 30), &listener, 12);
    frame->addView(control);
  }
  void TearDown() override {
    // Only the frame is released, because the added control belongs to it. This happens before the
    // base class takes the host window down, and while the editor and listener members still
    // exist.
    frame->forget();
    HostWindowTest::TearDown();
  }
  RecordingEditor editor;
  ValueChangeRecorder listener;
  VSTGUI::CFrame* frame = nullptr;
  PlainControl* control = nullptr;
};

TEST_F(ControlInFrame, ControlClickRestoresTheDefaultInsideABracket) {
  // The modifier has to be control alone: adding shift leaves the click unhandled. The last row
  // shows that the edit bracket is sent even when the value does not change, while the listener
  // hears only of real changes.
  struct Case {
    std::int32_t buttons;
    float value;
    bool handled;
    std::size_t reports;
    const char* log;
  } cases[] = {
      {kLeftButton, 0.9f, false, 0, ""},
      {kLeftButton | kControlKey | kShiftKey, 0.9f, false, 0, ""},
      {kLeftButton | kControlKey, 0.9f, true, 1, "begin 12;end 12;"},
      {kLeftButton | kControlKey, 0.5f, true, 0, "begin 12;end 12;"},  // already the default: nothing to report
  };
  for (const Case& c : cases) {
    control->setValue(c.value);
    control->setDirty(false);
    listener.changes.clear();
    editor.log.clear();
    EXPECT_EQ(control->checkDefaultValue(nullptr, c.buttons), c.handled) << c.buttons;
    EXPECT_EQ(listener.changes.size(), c.reports) << c.buttons;
    EXPECT_EQ(editor.log, c.log) << c.buttons;
    if (c.handled) {
      EXPECT_FLOAT_EQ(control->getValue(), 0.5f);
    }
  }
  EXPECT_EQ(frame->getFocusView(), control) << "beginEdit makes it the focus view";
}

TEST_F(ControlInFrame, NullListenerStillBracketsEdits) {
  control->setListener(nullptr);
  control->setValue(0.2f);
  EXPECT_TRUE(control->checkDefaultValue(nullptr, kLeftButton | kControlKey));
  EXPECT_EQ(editor.log, "begin 12;end 12;");
}

TEST_F(ControlInFrame, DoubleClickIntervalIsAtLeast250ms) {
  // The first click needs a long quiet time before it, so that it cannot pair with an earlier one.
  win::headless::AdvanceClock(1000);
  EXPECT_FALSE(control->isDoubleClick());
  win::headless::AdvanceClock(200);
  EXPECT_TRUE(control->isDoubleClick()) << "200 ms is inside the raised interval";
  EXPECT_FALSE(control->isDoubleClick()) << "the pair was used up";
  // 300 ms is beyond the 250 ms limit, so this click forms no pair either.
  win::headless::AdvanceClock(300);
  EXPECT_FALSE(control->isDoubleClick());
}

TEST_F(ControlInFrame, IdleStuffAndTicksGoThroughTheEditor) {
  EXPECT_EQ(frame->getEditor(), &editor);
  EXPECT_EQ(control->getEditor(), &editor);
  // The frame reports the system's 64-bit tick count cut to its low 32 bits.
  EXPECT_EQ(frame->getTicks(), static_cast<std::uint32_t>(win::GetTickCount64()));
  control->doIdleStuff();  // paces through the editor; must not re-enter or fail without an effect
}
