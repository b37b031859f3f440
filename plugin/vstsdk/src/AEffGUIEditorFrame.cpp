// The editor's calls into the toolkit's frame: idle, keys and the wheel.
#include "vst/AEffGUIEditor.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFrame.h"
#include "win/driver.h"

namespace {

// The editor header names the frame without the toolkit's namespace; the object behind
// the pointer is always the toolkit's frame.
VSTGUI::CFrame* toolkitFrame(VSTGUI::CFrame* frame) { return frame; }

// Keeps the frame alive while it handles a call: the host may close the editor meanwhile.
class HoldFrame {
 public:
  explicit HoldFrame(VSTGUI::CFrame* frame) : frame_(frame) { frame_->remember(); }
  ~HoldFrame() { frame_->forget(); }
  HoldFrame(const HoldFrame&) = delete;
  HoldFrame& operator=(const HoldFrame&) = delete;

 private:
  VSTGUI::CFrame* frame_;
};

}  // namespace

bool AEffGUIEditor::frameInForeignWindow() { return win::InForeignWindow(toolkitFrame(frame)->getSystemWindow()); }

void AEffGUIEditor::frameIdle() { toolkitFrame(frame)->idle(); }

bool AEffGUIEditor::frameKeyDown(VstKeyCode& keyCode) {
  VSTGUI::CFrame* f = toolkitFrame(frame);
  HoldFrame hold(f);
  return f->onKeyDown(keyCode) == 1;
}

bool AEffGUIEditor::frameKeyUp(VstKeyCode& keyCode) {
  VSTGUI::CFrame* f = toolkitFrame(frame);
  HoldFrame hold(f);
  return f->onKeyUp(keyCode) == 1;
}

bool AEffGUIEditor::frameWheel(float distance) {
  VSTGUI::CFrame* f = toolkitFrame(frame);
  HoldFrame hold(f);
  VSTGUI::CDrawContext* context = f->createDrawContext();
  VSTGUI::CPoint where;
  f->getCurrentLocation(where);
  bool result = f->onWheel(context, where, distance);
  context->forget();
  return result;
}
