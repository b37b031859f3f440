#pragma once
// The listener an effect process hands its host object. A plug-in's own threads may call it
// from the moment the plug-in is open, which is in the middle of the process's construction,
// while each constructor of the process in turn rewrites which overrides the process has. So
// the listener is a member, whole before the plug-in is loaded, and until the process is
// complete it reaches only the effect process's own code, by name: the reports from other
// threads only post to the process's mailboxes, whatever kind of process it becomes.
#include <atomic>

#include "CPluginWrapperCallback.h"

class CTemplateNoUIProcess;

class ProcessListener final : public CPluginWrapperCallback {
 public:
  explicit ProcessListener(CTemplateNoUIProcess& process) : process_(process) {}
  ProcessListener(const ProcessListener&) = delete;
  ProcessListener& operator=(const ProcessListener&) = delete;

  // Any thread.
  void Idle() override;
  void Automate(int index, float value) override;
  void EditGesture(int index, int begin) override;
  void SendMidiEvents(VstEvents* events) override;
  bool IsPinConnected(bool isOutput, int pin) override;
  // Main thread only: the host object calls these from its idle timer and its editor.
  void ToggleBypass(int ignored) override;
  void ResizeEditor(int width, int height) override;
  void ApplyBlockSize() override;
  void DeliverPendingReports() override;
  void StateLoaded() override;

  // The process is made and initialised: its own overrides may be reached from any thread.
  void ProcessComplete() { complete_.store(true, std::memory_order_release); }

 private:
  CTemplateNoUIProcess& process_;
  std::atomic<bool> complete_{false};
};
