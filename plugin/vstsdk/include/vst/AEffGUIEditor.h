#pragma once
// Editor base bound to the GUI toolkit's frame: keeps the editor rectangle, forwards
// keys and the wheel to the frame, paces idle calls while a control tracks the mouse
// and reports parameter edits to the host.
#include <cstdint>

#include "vst/AEffEditor.h"

namespace VSTGUI {
class CFrame;
}

class AEffGUIEditor : public AEffEditor {
 public:
  explicit AEffGUIEditor(AudioEffect* effect);
  ~AEffGUIEditor() override;

  bool getRect(ERect** rect) override;
  void idle() override;
  bool onKeyDown(VstKeyCode& keyCode) override;
  bool onKeyUp(VstKeyCode& keyCode) override;
  bool onWheel(float distance) override;
  bool setKnobMode(VstInt32 mode) override;

  virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
  virtual void beginEdit(VstInt32 index);
  virtual void endEdit(VstInt32 index);
  virtual void doIdleStuff();

  VSTGUI::CFrame* getFrame() { return frame; }
  // The process-wide knob mode that the toolkit's knobs read.
  static VstInt32 getKnobMode() { return knobMode; }

  // Milliseconds of the layer's clock, 64 bits so that the pacing survives the 32-bit wrap.
  std::uint64_t getTicks();
  void wait(std::uint32_t ms);

 protected:
  ERect rect{};
  VSTGUI::CFrame* frame = nullptr;
  std::uint64_t nextIdleTime;
  bool inIdleStuff = false;

 private:
  // In a window of another X client the host never pumps our queue: its idle calls are
  // when the editor's clicks, keys and paints are delivered. Never from inside a pump
  // of ours or a control's idle loop.
  void pumpForOutsideHost();
  bool queuePumpBlocked = false;

  // Calls into the toolkit's frame (defined beside the toolkit); only made while a frame exists.
  bool frameInForeignWindow();
  void frameIdle();
  bool frameKeyDown(VstKeyCode& keyCode);
  bool frameKeyUp(VstKeyCode& keyCode);
  bool frameWheel(float distance);

  static VstInt32 knobMode;
};
