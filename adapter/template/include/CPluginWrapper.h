#pragma once
// The adapter's host object for one VST 2.4 plug-in module: loading, the dispatcher
// calls, event queues, parameters, programs, state and block processing, and the
// audioMaster callback the plug-in talks back through.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "CPluginWrapperInterface.h"
#include "ProcessingGate.h"
#include "PublishedTimeInfo.h"
#include "VCriticalSectionLite.h"
#include "win/message.h"

class CPluginWrapper : public CPluginWrapperInterface {
 public:
  static constexpr int kMaxEvents = 1024;
  static constexpr int kMaxPathLength = 259;
  static constexpr int kProgramNameSize = 128;

  CPluginWrapper();
  ~CPluginWrapper() override;

  void SetListener(void* ignored, CPluginWrapperCallback* listener) override;
  void Release() override;
  bool Load(const char* path) override;
  bool Unload() override;
  bool GetEditorSize(int* width, int* height) override;
  bool OpenEditor(win::HWND parent, int, int) override;
  bool CloseEditor() override;
  int GetNumChannels(int* out) override;
  void SetSampleRate(float rate) override;
  void SetBlockSize(int frames) override;
  int GetBlockSize() override;
  int GetNumParams() override;
  float GetParameter(int index) override;
  void SetParameter(int index, float value) override;
  void GetParamName(int index, char* out) override;
  void GetParamLabel(int index, char* out) override;
  void GetParamDisplay(int index, char* out) override;
  bool IsParamSwitch(int index) override;
  bool Resume() override;
  bool Suspend() override;
  void QueueMidiEvent(unsigned char status, unsigned char data1, unsigned char data2, unsigned char data3,
                      int deltaFrames) override;
#ifndef PLUGIN_WRAPPER_PROBE_REVISION
  void QueueSysExEvent(char* dump, int bytes) override;
#endif
  void ProcessBlock(float** channels, int frames, HostTimeRecord* time) override;
  void ProcessBlockOutOfPlace(float** inputs, float** outputs, int frames, HostTimeRecord* time) override;
  int GetStateSize(int* out) override;
  int SaveState(unsigned char* destination, int capacity) override;
  void LoadState(const unsigned char* data, int size) override;
  void Idle() override;
  void ReservedHook(int, int) override {}
  void RedrawEditor() override;
  bool IsSynth() override;
  int GetInitialDelay() override;
  int GetNumInputs() override;
  int GetNumOutputs() override;
  int CallDispatcher(int opcode, int index, VstIntPtr value, void* pointer, float opt) override;
  bool HasProgramChunks() override;
#ifndef PLUGIN_WRAPPER_PROBE_REVISION
  int GetUniqueID() override;
#else
  // The probe reads the identifier and flags from the plug-in's own record.
  AEffect* GetAEffect() const { return effect_; }
#endif

  virtual float GetParameterDirect(int index);
  virtual void SetParameterDirect(int index, float value);
  virtual void ProcessReplacing(float** inputs, float** outputs, int frames);
  virtual void ProcessAccumulating(float** inputs, float** outputs, int frames);
  // Pointer-sized, as the plug-in answers: some answers are pointers.
  virtual VstIntPtr Dispatcher(int opcode, int index, VstIntPtr value, void* pointer, float opt);
  virtual VstIntPtr DispatcherNoTrace(int opcode, int index, VstIntPtr value, void* pointer, float opt);
  virtual VstTimeInfo* GetTimeInfo();
  virtual void AllocateScratchBuffers();
  virtual void FreeScratchBuffers();
  virtual void RefreshProgramNames();

  static VstIntPtr AMCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* pointer,
                              float opt);

  // VST program (.fxp) and bank (.fxb) files on a stream the caller opened in byte mode.
  // A file that is not for this plug-in, or damaged, is refused with an alert before it
  // changes anything; loads answer false then, and for a null stream.
  bool LoadProgramFile(std::FILE* stream);
  bool LoadBankFile(std::FILE* stream);
  void SaveProgramFile(std::FILE* stream);
  bool SaveBankFile(std::FILE* stream);

  // The program names the wrapper keeps (empty past the program count).
  const char* GetProgramName(int index) const;
  // The owner told of edits, automation and idle times; null before SetListener.
  CPluginWrapperCallback* GetListener() const { return listener_; }
  int GetCurrentProgram() const { return currentProgram_; }

  // State shared by the wrappers of this template copy.
  static int WrapperCount();
  static std::size_t IdleListSize();
  static bool IdleTimerRunning();
  static bool WantsMidi();

 private:
  // VstEvents with room for every slot.
  struct EventBlock {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[kMaxEvents];
  };
  // Large enough for either record the wrapper queues.
  struct alignas(8) EventSlot {
    unsigned char
        bytes[sizeof(VstMidiSysexEvent) > sizeof(VstMidiEvent) ? sizeof(VstMidiSysexEvent) : sizeof(VstMidiEvent)];
  };

  friend void WrapperIdleTimer(win::HWND, win::UINT, win::UINT_PTR, win::DWORD);

  // Belongs to no wrapper: the plug-in's entry point calls the host before it has one.
  static void Trace(const char* text, int opcode = 0, int index = 0, VstIntPtr value = 0);
  EventSlot* NextQueueSlot();
  void UpdateTimeInfo(int frames, HostTimeRecord* time);
  // However a processed block ends: its events and transport change are spent.
  void EndBlock();
  class BlockSpending {
   public:
    explicit BlockSpending(CPluginWrapper& wrapper) : wrapper_(wrapper) {}
    ~BlockSpending() { wrapper_.EndBlock(); }
    BlockSpending(const BlockSpending&) = delete;
    BlockSpending& operator=(const BlockSpending&) = delete;

   private:
    CPluginWrapper& wrapper_;
  };
  // The audio thread counts what went wrong; the main thread's idle tells it.
  void NoteOversizeBlock(int frames);
  void ReportAudioThreadFaults();
  // Whoever writes the time info publishes it for the readers on other threads.
  void PublishTimeInfo() { publishedTime_.Publish(timeInfo_); }
  // What audioMasterGetTime hands the calling thread: the block's own thread reads the time
  // info its blocks write; any other thread gets a whole copy of its own, valid until that
  // thread asks again.
  const VstTimeInfo* TimeInfoForCaller();
  // The wrapper whose plug-in's entry point runs on this thread. Main thread only: the audio
  // path never reads thread-local storage.
  static const CPluginWrapper* MakingOnThisThread();
  void SilenceChannels(float** channels, int frames);
  // The inputs copied to the outputs where they are other buffers.
  void PassChannels(float** inputs, float** outputs, int frames);
  void FreeModule();
  // The plug-in is asked about the programs it reports and no other: some throw for any other.
  bool ReportsProgram(VstIntPtr index) const;
  void SelectReportedProgram(int index);
  // Preset files: a program is read whole before any of it is applied.
  struct ProgramFile;
  const char* ReadProgramFile(std::FILE* stream, ProgramFile* program);
  void ApplyProgramFile(const ProgramFile& program);
  bool WriteProgramFile(std::FILE* stream);
  // audioMaster answers that need the wrapper.
  VstIntPtr OnAutomate(int index, float value);
  VstIntPtr OnIdle();
  VstIntPtr OnUpdateDisplay();
  VstIntPtr OnEdit(int index, bool begin);
  VstIntPtr OnProcessEvents(VstEvents* events);
  VstIntPtr OnSizeWindow(int width, int height);
  VstIntPtr OnPinConnected(int index, VstIntPtr value);
  bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
  // Window and display requests a plug-in makes from another thread wait for the idle.
  void PostSizeWindow(int width, int height);
  void TakePostedRequests();

  VCriticalSectionLite lockA_;
  bool loaded_ = false;
  bool editorOpen_ = false;
  // Read by plug-in threads that report automation and edits.
  std::atomic<bool> loadFinished_{false};
  char path_[kMaxPathLength + 1] = {};
  AEffect* effect_ = nullptr;
  AEffectDispatcherProc dispatcher_ = nullptr;
  AEffectProcessProc process_ = nullptr;
  AEffectProcessProc processReplacing_ = nullptr;
  AEffectSetParameterProc setParameter_ = nullptr;
  AEffectGetParameterProc getParameter_ = nullptr;
  EventBlock* blockA_ = nullptr;
  EventBlock* blockB_ = nullptr;
  EventSlot* slotsA_ = nullptr;
  EventSlot* slotsB_ = nullptr;
  EventBlock* deliver_ = nullptr;
  EventBlock* queue_ = nullptr;
  // Processing takes it with one attempt per block; changes of processing state wait for it.
  ProcessingGate lockB_;
  VstInt32 uniqueId_ = 0;
  // Written by the block's thread, and by changes inside the gate.
  VstTimeInfo timeInfo_ = {};
  PublishedTimeInfo publishedTime_;
  double lastRecordPosition_ = 0.0;
  bool haveRecordPosition_ = false;
  ERect editorRect_ = {};
  win::HMODULE module_ = nullptr;
  win::HWND editorWindow_ = nullptr;
  int numInputs_ = 2;
  int numOutputs_ = 2;
  int channelCount_ = 2;
  int numPrograms_ = 0;
  std::vector<char> programNames_;
  // Set from the audio thread (automation outside 0..1), read by the main thread.
  std::vector<std::atomic<std::int32_t>> paramLocks_;
  std::atomic<int> busy_{0};
  int editorWidth_ = 0;
  int editorHeight_ = 0;
  float** scratch_ = nullptr;
  int scratchChannels_ = 0;
  int scratchFrames_ = 0;
  int currentProgram_ = 0;
  int redrawCountDown_ = 0;
  int blockSize_ = 0;
  int sampleRate_ = 0;
  // The wrapper whose plug-in's entry point runs on this thread: the plug-in asks for the
  // host's rate and block size before it is known by its effect.
  static thread_local const CPluginWrapper* making_;
  CPluginWrapperCallback* listener_ = nullptr;
  // The first block longer than the block size (frames in the high 32 bits, the block size in
  // the low), from the audio thread; told once.
  std::atomic<std::uint64_t> oversizeBlock_{0};
  bool oversizeReported_ = false;
  std::atomic<bool> failureToReport_{false};
  // The plug-in let an exception out of its processing: it is not processed again.
  bool failed_ = false;
  // Resumed and not suspended since: written inside the gate, read by blocks inside it.
  std::atomic<bool> resumed_{false};
  // The host's main thread: the one that made the wrapper.
  std::thread::id mainThread_ = std::this_thread::get_id();
  std::atomic<bool> sizeWindowPosted_{false};
  // Width in the high 32 bits, height in the low.
  std::atomic<std::uint64_t> postedSize_{0};
  std::atomic<bool> displayUpdatePosted_{false};
  // A display update moved the plug-in's values: the owner shows them at the next idle. Main
  // thread.
  bool valuesToShow_ = false;
};

// The 20 ms timer procedure shared by the wrappers of this template copy.
void WrapperIdleTimer(win::HWND hwnd, win::UINT message, win::UINT_PTR id, win::DWORD tick);

// The editor window class of this template copy ("CPluginWrapperWindowClass2"): the first
// wrapper registers it, the last unregisters it.
void RegisterEditorWindowClass();
void UnregisterEditorWindowClass();
win::LRESULT PluginWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
