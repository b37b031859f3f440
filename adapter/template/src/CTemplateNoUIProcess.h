#pragma once
// One instance of the wrapped plug-in in the RTAS host: it owns the host object that loads
// the plug-in named by the copy's path field, presents the master bypass and one host
// control per plug-in parameter, and hears the host object's reports. Main thread, except
// automation and edit gestures, which a plug-in may report from its audio thread: those wait
// in a mailbox for the main thread's next idle, which hands them to the host.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "AutomationMailbox.h"
#include "CEffectProcess.h"
#include "CPluginWrapperCallback.h"
#include "ITemplateProcess.h"
#include "LibraryUtilities.h"
#include "PendingMidiOutput.h"
#include "ProcessListener.h"
#include "ProcessingGate.h"
#include "SettingsChunk.h"
#include "VCriticalSectionLite.h"

class CPluginWrapperInterface;
class ITemplateCustomUI;

// The effect process is a virtual base, so the render form joins it with the library's
// real-time process.
class CTemplateNoUIProcess : public ITemplateProcess,
                             public CPluginWrapperCallback,
                             public virtual CEffectProcess,
                             public IPlugInSpecSource {
 public:
  // The MIDI client record the engine fills: the client comes first.
  struct MidiClientFields {
    SMidiEngineClient* client = nullptr;
    std::int32_t channelMask = 65535;
    std::int32_t highestVersion = 7;
    std::int32_t versionInUse = -1;
    std::int32_t instanceNumber = 0;
    bool nodesRegistered = false;
  };

  static constexpr std::int32_t kBypassControl = 1;
  // Host control of parameter i.
  static constexpr std::int32_t kFirstParameterControl = 2;
  static constexpr int kChannelBufferFrames = 4096;
  static constexpr std::int32_t kDefaultSampleRate = 44100;

  CTemplateNoUIProcess(int inputs, int outputs);
  ~CTemplateNoUIProcess() override;

  // ITemplateProcess.
  std::int32_t SetControlValue(std::int32_t control, std::int32_t value) override;
  std::int32_t GetControlValue(std::int32_t control, std::int32_t* value) override;
  std::int32_t GetControlDefaultValue(std::int32_t control, std::int32_t* value) override;
  void SetCustomUI(ITemplateCustomUI* ui) override;
  std::int32_t TouchControl(std::int32_t control) override;
  std::int32_t ReleaseControl(std::int32_t control) override;
  void DoIdle() override;
  win::HMODULE GetInstanceHandle() override { return m_instance; }
  void IncrementInstanceCount() override;
  std::int16_t DecrementInstanceCount(std::int16_t ignored) override;
  std::int32_t Reserved(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
  // The four message bytes of a packet, to the plug-in at the start of the next block.
  void SendMidiToPlugin(const std::uint8_t* packet);
  // An instrument or MIDI effect appears to the host as a MIDI destination "<name> <n>"
  // (and a source "<name> <n> (Out)" with newer engines); plain effects only take the
  // engine's client, for its transport.
  void RegisterMidiNodes();
  void ReleaseMidiNodes();
  // 0 for the settings chunk, -7157 for any other.
  std::int32_t CheckChunk(const SFicPlugInChunk* chunk) { return SettingsChunk::CheckChunk(chunk); }

  // CPluginWrapperCallback. Automate and EditGesture act at once on the main thread; from
  // any other thread they only post to the mailbox. Idle does nothing off the main thread.
  void Idle() override;
  void Automate(int index, float value) override;
  void ToggleBypass(int ignored) override;
  void EditGesture(int index, int begin) override;
  void ResizeEditor(int width, int height) override;
  // Into the output node, when the engine gave one, after what the block sent before; past
  // the node's capacity events are dropped and counted. From the render path's block directly;
  // from any other thread (a plug-in's editor, say) they wait for the start of the next block.
  void SendMidiEvents(VstEvents* events) override;
  // Without a render path no block-size change is ever pending; the render form applies them.
  void ApplyBlockSize() override {}
  bool IsPinConnected(bool isOutput, int pin) override;
  // Main thread: the mailbox's touches, values and releases, in the order the plug-in made
  // them, through the library's control operations (the host's messages, the change count,
  // the custom UI).
  void DeliverPendingReports() override;
  void StateLoaded() override;

  // CEffectProcess.
  std::int32_t Idle(EventRecord* event) override;
  std::int32_t ProcessHostMessages() override;
  std::int32_t SetSampleRate(std::int32_t rate) override;
  void ControlValueChanged(std::int32_t control, std::int32_t value) override;
  std::int32_t SetControlHighlight(std::int32_t control, std::int16_t highlight, std::int16_t colour) override;
  std::int32_t HitTestView(Point point, std::int32_t* control) override;
  // The plug-in's editor as the process's view: opened in the window of the port the host
  // gives, closed when the port goes.
  std::int32_t DrawView(Rect* rect) override;
  std::int32_t ViewMouseDown(EventRecord* event) override;
  std::int32_t GetViewRect(Rect* rect) override;
  std::int32_t SetViewPort(OpaqueGrafPtr* port) override;
  // Releases the MIDI nodes and the engine's client.
  std::int32_t PrepareForRemoval() override;
  // The plug-in record the engine's MIDI client is registered with.
  void FillPlugInSpec(SFicPlugInSpec& spec) override { GetPlugInSpecCopy(&spec); }
  // The settings chunk 'All '; every other id is the library's.
  std::int32_t GetNumChunks(std::int32_t* count) override;
  std::int32_t GetChunkID(std::int32_t chunkIndex, std::uint32_t* chunkID) override;
  std::int32_t GetChunkName(std::uint32_t chunkID, std::uint8_t* name) override;
  std::int32_t GetChunkSize(std::uint32_t chunkID, std::int32_t* size) override;
  std::int32_t GetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) override;
  std::int32_t SetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) override;
  std::int32_t CompareChunk(SFicPlugInChunk* chunk, std::uint8_t* equal) override;
  // The window the host's port draws in; null for a null port or record.
  static win::HWND GetPortWindow(const OpaqueGrafPtr* port);
  // The controls are made when the library initialises the process.
  void CreateMeters() override { CreateControls(); }
  virtual void CreateControls();

  CPluginWrapperInterface* GetWrapper() const { return m_wrapper; }
  int GetChannelCount() const { return m_channelCount; }
  float* GetChannelBuffer(int channel) const;
  int GetAppliedBlockSize() const { return m_appliedBlockSize.load(std::memory_order_relaxed); }
  int GetPendingBlockSize() const { return m_pendingBlockSize.load(std::memory_order_relaxed); }
  // False from the moment the render path records a new host block size until it is applied.
  bool IsBlockSizeChangeDone() const { return m_changeDone.load(std::memory_order_acquire); }
  // False when the plug-in failed to load: no idle timer runs, and there is nothing to wait for.
  bool IsPlugInLoaded() const { return m_plugInLoaded; }
  // True while the controls take the values the plug-in already holds (after a settings
  // restore), so that applying them sends nothing back to the plug-in.
  bool IsShowingPlugInValues() const { return m_showingPlugInValues; }
  int GetInputCount() const { return m_inputCount; }
  int GetOutputCount() const { return m_outputCount; }
  const MidiClientFields& GetMidiFields() const { return m_midi; }
  // Plug-in MIDI events the output node had no room for, since construction.
  std::uint32_t GetDroppedMidiOutput() const { return m_midiOutputDropped.load(std::memory_order_relaxed); }
  // Automation reports the mailbox had no room for.
  std::int64_t DroppedAutomation() const { return m_automation ? m_automation->Dropped() : 0; }

 protected:
  // The block-size fields: the render path reads them on the audio thread and records a
  // pending size under the process lock; the main thread applies it under the same lock.
  std::atomic<int> m_appliedBlockSize{0};
  std::atomic<int> m_pendingBlockSize{0};
  std::atomic<bool> m_changeDone{true};
  VCriticalSectionLite m_processLock;
  MidiClientFields m_midi;
  // The render path's blocks against the release of the engine's MIDI client: the client is
  // given back only once no block uses it, and blocks after that find none.
  ProcessingGate m_renderGate;

  // The render path empties the output node at the start of every block, before the plug-in
  // can send, and puts in what other threads sent since. Audio thread, inside the render gate.
  void BeginMidiOutputBlock();

 private:
  SettingsChunk::Identity ChunkIdentity();
  // Every parameter control takes the plug-in's value, and the host is told of each change.
  void ShowPlugInValues();
  void AcquireMidiClient();
  void UnregisterMidiClient();
  // The host's rate and block size (its largest until the real one is known) to the wrapper.
  void TellWrapperTheHostsFormat(std::int32_t initialBlockSize);
  bool OnMainThread() const { return std::this_thread::get_id() == m_mainThread; }

  // One event into the output node of this block. Audio thread.
  void WriteMidiOutput(std::uint8_t* buffer, std::int32_t deltaFrames, const char* bytes);

  // Events in the output node in this block (audio thread) and those dropped past its capacity.
  std::int32_t m_midiOutputCount = 0;
  std::atomic<std::uint32_t> m_midiOutputDropped{0};
  PendingMidiOutput m_pendingMidiOutput{static_cast<std::size_t>(kMidiNodeCapacity)};
  ITemplateCustomUI* m_customUI = nullptr;
  win::HMODULE m_instance = nullptr;
  CPluginWrapperInterface* m_wrapper = nullptr;
  int m_channelCount = 0;
  std::unique_ptr<SettingsChunk> m_settings;
  std::vector<std::unique_ptr<float[]>> m_channelBuffers;
  int m_inputCount;
  int m_outputCount;
  // Set once construction is over; plug-in threads read it before any report.
  std::atomic<bool> m_ready{false};
  bool m_plugInLoaded = false;
  bool m_showingPlugInValues = false;
  OpaqueGrafPtr* m_port = nullptr;
  // The host's main thread: the one that made the process.
  std::thread::id m_mainThread = std::this_thread::get_id();
  std::unique_ptr<AutomationMailbox> m_automation;
  // What the host object reports to; made before the plug-in is loaded.
  ProcessListener m_listener{*this};
};
