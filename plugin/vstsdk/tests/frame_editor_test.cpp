// The editor bases: registration, OLE per editor, key forwarding and idle pacing.
#include <gtest/gtest.h>

#include "frame_test_support.h"
#include "vst/AEffGUIEditor.h"
#include "vst/AudioEffectX.h"
#include "win/clock.h"
#include "win/message.h"
#include "win/ole.h"
#include "win/testing/headless.h"

namespace {

using frametest::dispatch;
using frametest::Effect;
using frametest::RecordingHost;

// Gives the editor a size of 400 by 300, which the test can recognise when it asks for the
// rectangle.
struct Editor : AEffGUIEditor {
  explicit Editor(AudioEffect* effect) : AEffGUIEditor(effect) {
    rect.right = 400;
    rect.bottom = 300;
  }
};

TEST(GuiEditor, RegistersWithTheEffectAndBalancesOle) {
  {
    // The inner block ends the effect's life, and with it the editor's, so that the counts after
    // it show whether OLE and COM were released.
    Effect effect(nullptr);
    // No setEditor call follows: constructing the editor with the effect is enough to register it,
    // as the flag shows.
    new Editor(&effect);  // owned by the effect
    EXPECT_TRUE(effect.getAeffect()->flags & effFlagsHasEditor);
    EXPECT_EQ(win::headless::OleInitCount(), 1);
    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(effect, effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 400);
    EXPECT_EQ(rect->bottom, 300);
    EXPECT_EQ(dispatch(effect, effEditKeyDown, 'a'), 0) << "no frame while closed";
    EXPECT_EQ(dispatch(effect, effSetEditKnobMode, 0, 2), 1);
    // Read through the class and not through an editor, so the mode set by the opcode is shared.
    EXPECT_EQ(AEffGUIEditor::getKnobMode(), 2);
  }
  EXPECT_EQ(win::headless::OleInitCount(), 0);
  EXPECT_EQ(win::headless::ComInitCount(), 0);
}

TEST(GuiEditor, OnlyParameterEditsReachTheHost) {
  auto& host = RecordingHost::fresh();
  // With one parameter the only valid index is 0, which makes 1 the first tag beyond the range and
  // -1 the first below it.
  Effect effect(&RecordingHost::callback);  // one parameter
  auto* editor = new Editor(&effect);
  editor->beginEdit(0);
  editor->endEdit(0);
  EXPECT_EQ(host.count(audioMasterBeginEdit), 1);
  EXPECT_EQ(host.count(audioMasterEndEdit), 1);
  // Control tags that are no parameter stay inside the editor.
  for (VstInt32 tag : {-1, 1, 23}) {
    editor->beginEdit(tag);
    editor->endEdit(tag);
  }
  EXPECT_EQ(host.count(audioMasterBeginEdit), 1);
  EXPECT_EQ(host.count(audioMasterEndEdit), 1);
}

TEST(GuiEditor, IdleStuffIsPacedAndTakesOnePaintMessage) {
  // Time now moves only through AdvanceClock, so the pacing checks do not depend on how fast the
  // test runs.
  win::headless::UseVirtualClock(true);
  auto& host = RecordingHost::fresh();
  Effect effect(&RecordingHost::callback);
  auto* editor = new Editor(&effect);

  // Two messages are needed to tell "takes one" from "takes none" and "takes all".
  win::PostMessage(nullptr, win::WM_PAINT, 0, 0);
  win::PostMessage(nullptr, win::WM_PAINT, 0, 0);
  editor->doIdleStuff();
  EXPECT_EQ(host.count(audioMasterIdle), 1);
  win::headless::AdvanceClock(10);
  editor->doIdleStuff();
  EXPECT_EQ(host.count(audioMasterIdle), 1) << "a second call within 20 ms does no idle work";

  win::MSG msg;
  // One of the two messages must still be waiting, and removing it must leave the queue empty.
  EXPECT_TRUE(win::PeekMessage(&msg, nullptr, win::WM_PAINT, win::WM_PAINT, win::PM_REMOVE));
  EXPECT_FALSE(win::PeekMessage(&msg, nullptr, win::WM_PAINT, win::WM_PAINT, win::PM_REMOVE))
      << "the idle took exactly one paint message";

  // Within 50 ms of the next idle time the early call runs.
  win::headless::AdvanceClock(40);
  // Counted from the first idle at 0, the call at 10 ms was skipped and this one comes at 50 ms.
  editor->doIdleStuff();
  EXPECT_EQ(host.count(audioMasterIdle), 2);
}

TEST(GuiEditor, IdlePacingSurvivesTheTickWrap) {
  win::headless::UseVirtualClock(true);
  // The clock starts 30 ticks before the largest 32-bit value. Adding 150 wraps it to 119, a
  // smaller number than the start, so a plain comparison of tick values would take the later call
  // for an earlier one.
  win::headless::SetVirtualTime(0xFFFFFFFFull - 30);
  auto& host = RecordingHost::fresh();
  Effect effect(&RecordingHost::callback);
  auto* editor = new Editor(&effect);
  editor->doIdleStuff();
  win::headless::AdvanceClock(150);  // the 32-bit tick wrapped meanwhile
  editor->doIdleStuff();
  // The first call and the one after the wrap must both have done idle work.
  EXPECT_EQ(host.count(audioMasterIdle), 2);
}

}  // namespace
