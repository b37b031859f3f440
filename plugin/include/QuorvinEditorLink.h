#pragma once
// The plug-in's side of its editor. Every state change that the editor shows ends in
// one of these refresh calls. They are made only on the thread that created the
// plug-in; changes made on other threads are collected and passed on at the next
// idle tick or idle call there.
class AEffEditor;
class Quorvin;

class QuorvinEditorLink {
 public:
  virtual void refreshAll() = 0;
  virtual void refreshControls() = 0;
  virtual void refreshUnitMenu() = 0;
  virtual void refreshLatencyMenu() = 0;
  virtual void rebuildLatencyMenu() = 0;
  virtual void refreshBufferSizeLed() = 0;
  virtual void refreshSampleRateLed() = 0;
  virtual void refreshMultiBankMenu() = 0;
  virtual void refreshMultiPatchMenu() = 0;
  virtual void refreshSingleBankMenu() = 0;
  virtual void refreshSinglePatchMenu() = 0;
  // Hooks the plug-in calls on suspend and resume.
  virtual void suspendHook() {}
  virtual void resumeHook() {}

 protected:
  ~QuorvinEditorLink() = default;
};

struct QuorvinEditorParts {
  AEffEditor* editor = nullptr;  // handed to the VST frame, which owns it
  QuorvinEditorLink* link = nullptr;
};

// Builds the plug-in's editor. An empty result means this build has no editor; an
// editor that cannot be built throws std::runtime_error("Failed to create Editor").
// The editor takes the plug-in's state lock (Quorvin::lockState) around its open,
// close, idle and its own changes, and runs Quorvin::runDeferredWork from its idle.
QuorvinEditorParts CreateQuorvinEditor(Quorvin& plugin);
