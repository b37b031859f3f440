// The editor base's calls into its frame: idle, keys and the wheel.
#include <gtest/gtest.h>

#include "toolkit_test_support.h"
#include "vst/AEffGUIEditor.h"
#include "win/testing/headless.h"

using namespace toolkit_tests;

namespace {

class FramedEditor : public AEffGUIEditor {
 public:
  FramedEditor() : AEffGUIEditor(nullptr) {}
  // Only stores the pointer in the base class's frame; the fixture keeps the reference and must
  // detach before it lets the frame go.
  void attach(VSTGUI::CFrame* f) { frame = f; }
};

class EditorSeams : public HostWindowTest {
 protected:
  void SetUp() override {
    HostWindowTest::SetUp();
    toolkitFrame = new VSTGUI::CFrame(CRect(0, 0, 200, 120), host, &editor);
    view = new ColourView(CRect(10, 10, 60, 60), kRedish);
    toolkitFrame->addView(view);
    editor.attach(toolkitFrame);
  }
  void TearDown() override {
    editor.attach(nullptr);
    toolkitFrame->forget();
    HostWindowTest::TearDown();
  }
  FramedEditor editor;
  VSTGUI::CFrame* toolkitFrame = nullptr;
  ColourView* view = nullptr;
};

}  // namespace

TEST_F(EditorSeams, IdleRedrawsDirtyViewsAfterTheFirstPaint) {
  view->setDirty(true);
  editor.idle();
  // Idle draws nothing until the window has been painted once, which RunUntilIdle brings about.
  // The count is then taken afresh, because that paint can draw the view too.
  EXPECT_EQ(view->draws, 0);
  ASSERT_TRUE(win::headless::RunUntilIdle());
  view->setDirty(true);
  int before = view->draws;
  editor.idle();
  EXPECT_EQ(view->draws, before + 1);
}

TEST_F(EditorSeams, KeysReachTheFrame) {
  VstKeyCode tab{0, static_cast<unsigned char>(VKEY_TAB), 0};
  EXPECT_FALSE(editor.onKeyDown(tab)) << "no view wants focus";
  // Tab is answered by the frame: it is refused while no view wants focus and moves the focus once
  // one does. Only the 'a' lands in view->keys, and its key-up finds no taker.
  view->setWantsFocus(true);
  EXPECT_TRUE(editor.onKeyDown(tab));
  EXPECT_EQ(toolkitFrame->getFocusView(), view);
  view->handlesKeys = true;
  VstKeyCode a{'a', 0, 0};
  EXPECT_TRUE(editor.onKeyDown(a));
  EXPECT_EQ(view->keys, (std::vector<std::int32_t>{'a'})) << "Tab went to the frame's focus walk";
  EXPECT_FALSE(editor.onKeyUp(a));
}

TEST_F(EditorSeams, WheelGoesToTheViewUnderThePointer) {
  win::POINT p = screenOf(toolkitFrame, 25, 40);
  win::headless::MoveTo(p.x, p.y);
  EXPECT_TRUE(editor.onWheel(-1.f));
  EXPECT_EQ(view->wheelAt, CPoint(25, 40));
  EXPECT_FLOAT_EQ(view->wheelDistance, -1.f);
  // (150, 100) is inside the frame but outside the view's 10 to 60, so no view takes the wheel.
  win::POINT outside = screenOf(toolkitFrame, 150, 100);
  win::headless::MoveTo(outside.x, outside.y);
  EXPECT_FALSE(editor.onWheel(1.f));
}
