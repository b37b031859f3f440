#pragma once
// What the host object reports back to its owner.
#include "vst/vst24.h"

class CPluginWrapperCallback {
 public:
  virtual ~CPluginWrapperCallback() = default;
  virtual void Idle() = 0;
  virtual void Automate(int index, float value) = 0;
  virtual void ToggleBypass(int ignored) = 0;
  virtual void EditGesture(int index, int begin) = 0;
  virtual void SendMidiEvents(VstEvents*) {}
  virtual void ResizeEditor(int width, int height) = 0;
  virtual void ApplyBlockSize() = 0;
  virtual bool IsPinConnected(bool, int) { return true; }
  // Main thread, every idle tick: hands on what the plug-in reported from other threads.
  virtual void DeliverPendingReports() {}
  // Main thread: the plug-in took a program or bank from a file, or said with a display update
  // that it changed (its own program, say), which moves its parameters without a report of
  // each; the owner's controls show its values again.
  virtual void StateLoaded() {}
};
