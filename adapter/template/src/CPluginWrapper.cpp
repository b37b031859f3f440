#include "CPluginWrapper.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "CPluginWrapperCallback.h"
#include "PluginWrapperCopyState.h"
#include "ShowAlert.h"
#include "win/debug.h"
#include "win/module.h"

#ifdef PLUGIN_WRAPPER_PROBE_REVISION
#include "VFileManager.h"
#include "WrapperLog.h"
#endif

namespace {

constexpr VstInt32 kIdentifyAnswer = CCONST('N', 'v', 'E', 'f');
[[maybe_unused]] constexpr int kIdleTimerMs = 20;  // the probe revision keeps no idle list
constexpr win::DWORD kDestructorPumpMs = 200;
constexpr float kLowestRate = 15000.0f;
constexpr float kHighestRate = 200000.0f;
constexpr float kDefaultRate = 44100.0f;

// The address sanitizer learns that a thrown exception leaves the frames below behind, but not
// that a cancellation's forced unwind does: their guard zones would be taken for ours.
void ForgetUnwoundFrames() {
#if defined(__SANITIZE_ADDRESS__)
  __asan_handle_no_return();
#endif
}

// What a load found, on the debugger's channel: a host sees nothing of it, a host that
// debugs (pelorin-rtas-host) can say what failed.
[[maybe_unused]] void ReportLoadFault(const char* path, const char* fault) {
  char text[512];
  std::snprintf(text, sizeof text, "PluginWrapper: %s %s\n", path, fault);
  win::OutputDebugString(text);
}

}  // namespace

thread_local const CPluginWrapper* CPluginWrapper::making_ = nullptr;

CPluginWrapperInterface* CreatePluginWrapper() { return new (std::nothrow) CPluginWrapper; }

CPluginWrapper::CPluginWrapper() {
  Trace("   PluginWrapper::Construct\n");
  blockA_ = new EventBlock{};
  blockB_ = new EventBlock{};
  slotsA_ = new EventSlot[kMaxEvents]{};
  slotsB_ = new EventSlot[kMaxEvents]{};
  for (int i = 0; i < kMaxEvents; ++i) {
    blockA_->events[i] = reinterpret_cast<VstEvent*>(&slotsA_[i]);
    blockB_->events[i] = reinterpret_cast<VstEvent*>(&slotsB_[i]);
  }
  deliver_ = blockA_;
  queue_ = blockB_;
  Trace("   PluginWrapper::Construct (phase 2)\n");
  timeInfo_.sampleRate = kDefaultRate;
  timeInfo_.tempo = 120.0;
  timeInfo_.timeSigNumerator = 4;
  timeInfo_.timeSigDenominator = 4;
  timeInfo_.flags = kVstPpqPosValid | kVstTempoValid;
  PublishTimeInfo();
  CopyState& copy = CopyState::Get();
  // The first wrapper's thread is the one that pumps and owns the idle timer.
  if (copy.wrapperCount == 0) {
    copy.homeThread.store(std::this_thread::get_id(), std::memory_order_release);
    RegisterEditorWindowClass();
  }
  ++copy.wrapperCount;
  Trace("   PluginWrapper::Construct OK\n");
}

CPluginWrapper::~CPluginWrapper() {
  Trace("   PluginWrapper::Destruct\n");
  if (editorOpen_) CloseEditor();
  if (loaded_) Unload();
  FreeScratchBuffers();
  Trace("   PluginWrapper::Destruct (phase 2)\n");
  CopyState& copy = CopyState::Get();
  if (--copy.wrapperCount == 0) UnregisterEditorWindowClass();
  auto& list = copy.idleList;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (list.empty() && copy.timerId != 0) {
    win::KillTimer(nullptr, copy.timerId);
    copy.timerId = 0;
  }
  // Let messages the plug-in left behind run out; bounded even when none ever comes.
  win::PumpMessages(kDestructorPumpMs);
  delete[] slotsA_;
  delete[] slotsB_;
  delete blockA_;
  delete blockB_;
  Trace("   PluginWrapper::Destruct OK\n");
}

#ifdef PLUGIN_WRAPPER_PROBE_REVISION
void CPluginWrapper::Trace(const char* text, int opcode, int index, VstIntPtr value) {
  WrapperLog(text, opcode, index, static_cast<int>(value));
}
#else
void CPluginWrapper::Trace(const char*, int, int, VstIntPtr) {
  // The template has nowhere to write traces.
}
#endif

void CPluginWrapper::SetListener(void*, CPluginWrapperCallback* listener) { listener_ = listener; }

void CPluginWrapper::Release() { delete this; }

bool CPluginWrapper::Load(const char* path) {
  Trace("   PluginWrapper::Load PlugIn\n");
  if (loaded_) Unload();
  ProcessingGate::Closed processing(lockB_);
#ifdef PLUGIN_WRAPPER_PROBE_REVISION
  VFoundation::VFileManager::Instance();
#endif
  std::snprintf(path_, sizeof path_, "%s", path ? path : "");
  // A new plug-in starts afresh: no fault and no events delivered to the one before it. The
  // queue belongs to the audio thread, which empties it for a failed plug-in itself.
  failed_ = false;
  resumed_.store(false, std::memory_order_relaxed);
  deliver_->numEvents = 0;
  Trace("   PluginWrapper::Loader -- loading VST DLL file\n");
  win::HMODULE module = path_[0] ? win::LoadLibrary(path_) : nullptr;
  AEffect* effect = nullptr;
  if (module) {
    win::FARPROC entry = win::GetProcAddress(module, "main");
    if (!entry) entry = win::GetProcAddress(module, "Main");
    if (!entry) entry = win::GetProcAddress(module, "VSTPluginMain");
    if (entry) {
      Trace("   PluginWrapper::Loader -- about to call Win32 Main()\n");
      making_ = this;
      effect = reinterpret_cast<PluginEntryProc>(entry)(&CPluginWrapper::AMCallback);
      making_ = nullptr;
      Trace("   PluginWrapper::Loader -- called Main()\n");
    }
  } else {
    Trace("   PluginWrapper::Loader -- couldn't load DLL\n");
  }
  if (!effect) {
    if (module) win::FreeLibrary(module);
#ifdef PLUGIN_WRAPPER_PROBE_REVISION
    // The probe runs unattended: a trace, never a box.
    Trace("   PluginWrapper::Loader -- the VST plug-in failed to load.\n");
    Trace("   PluginWrapper::Loader -- loading completed OK.\n");
#else
    Trace("   PluginWrapper::Loader -- loading could not be completed.\n");
    ReportLoadFault(path_, "did not load as a VST plug-in");
    ShowAlert("The plug-in failed to load.");
#endif
    return false;
  }
  if (effect->dispatcher) effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
  if (effect->magic == kEffectMagic) {
    Trace("   PluginWrapper::Loader -- Created valid VST plug-in; trying to initialize it.\n");
    module_ = module;
    effect_ = effect;
    dispatcher_ = effect->dispatcher;
    process_ = effect->process;
    processReplacing_ = effect->processReplacing;
    setParameter_ = effect->setParameter;
    getParameter_ = effect->getParameter;
    Dispatcher(effOpen, 0, 0, nullptr, 0.0f);
    loaded_ = true;
    uniqueId_ = effect->uniqueID;
    if (Dispatcher(effIdentify, 0, 0, nullptr, 0.0f) == kIdentifyAnswer) SelectReportedProgram(0);
    numInputs_ = effect->numInputs;
    numOutputs_ = effect->numOutputs;
    paramLocks_ = std::vector<std::atomic<std::int32_t>>(static_cast<std::size_t>(std::max(effect->numParams, 0)));
    channelCount_ = std::max({numInputs_, numOutputs_, 2});
    numPrograms_ = std::max(effect->numPrograms, 0);
    programNames_.assign(static_cast<std::size_t>(numPrograms_) * kProgramNameSize, 0);
    RefreshProgramNames();
  } else {
    // Without the magic nothing can be asked of the object; release its module now
    // rather than never.
    win::FreeLibrary(module);
#ifndef PLUGIN_WRAPPER_PROBE_REVISION
    ReportLoadFault(path_, "holds no VST plug-in (its object lacks the magic number)");
#endif
  }
  loadFinished_ = true;
#ifndef PLUGIN_WRAPPER_PROBE_REVISION
  CopyState& copy = CopyState::Get();
  if (copy.idleList.empty()) {
    copy.timerId = win::SetTimer(nullptr, 0, kIdleTimerMs, &WrapperIdleTimer);
    copy.homeThread.store(std::this_thread::get_id(), std::memory_order_release);
  }
  copy.idleList.push_back(this);
#endif
  Trace("   PluginWrapper::Loader -- loading completed OK.\n");
  return true;
}

bool CPluginWrapper::Unload() {
  if (!loaded_) return false;
  ProcessingGate::Closed processing(lockB_);
  Trace("   PluginWrapper::unloading...\n");
  if (editorOpen_) CloseEditor();
#ifdef PLUGIN_WRAPPER_PROBE_REVISION
  // Waits for any holder of the first lock before the plug-in goes away.
  lockA_.Enter();
  lockA_.Leave();
#endif
  Dispatcher(effClose, 0, 0, nullptr, 0.0f);
  resumed_.store(false, std::memory_order_relaxed);
  effect_ = nullptr;
  dispatcher_ = nullptr;
  process_ = nullptr;
  processReplacing_ = nullptr;
  setParameter_ = nullptr;
  getParameter_ = nullptr;
  loaded_ = false;
  FreeModule();
  Trace("   PluginWrapper::unloaded...\n");
  return true;
}

void CPluginWrapper::FreeModule() {
  if (!module_) return;
  win::FreeLibrary(module_);
  module_ = nullptr;
}

int CPluginWrapper::GetNumChannels(int* out) {
  if (out) *out = channelCount_;
  return channelCount_;
}

void CPluginWrapper::SetSampleRate(float rate) {
  // Written so that a NaN rate also takes the default.
  if (!(rate >= kLowestRate && rate <= kHighestRate)) rate = kDefaultRate;
  ProcessingGate::Closed processing(lockB_);
  sampleRate_ = static_cast<int>(rate);
  timeInfo_.sampleRate = rate;
  PublishTimeInfo();
  if (effect_) DispatcherNoTrace(effSetSampleRate, 0, 0, nullptr, rate);
}

void CPluginWrapper::SetBlockSize(int frames) {
  // Plug-ins size their buffers by it and many assert on a size below 1.
  if (frames < 1) return;
  // Waits for a block in progress, so the scratch buffers never change under it.
  ProcessingGate::Closed processing(lockB_);
  FreeScratchBuffers();
  blockSize_ = frames;
  if (effect_) DispatcherNoTrace(effSetBlockSize, frames, frames, nullptr, 0.0f);
  AllocateScratchBuffers();
}

int CPluginWrapper::GetBlockSize() { return blockSize_; }

void CPluginWrapper::AllocateScratchBuffers() {
  if (channelCount_ <= 0 || blockSize_ <= 0) return;
  scratch_ = new (std::nothrow) float*[static_cast<std::size_t>(channelCount_)]();
  if (!scratch_) return;
  scratchChannels_ = channelCount_;
  scratchFrames_ = blockSize_;
  for (int c = 0; c < channelCount_; ++c) {
    scratch_[c] = new (std::nothrow) float[static_cast<std::size_t>(blockSize_)]();
    if (!scratch_[c]) {
      FreeScratchBuffers();
      return;
    }
  }
}

void CPluginWrapper::FreeScratchBuffers() {
  if (scratch_) {
    for (int c = 0; c < scratchChannels_; ++c) delete[] scratch_[c];
    delete[] scratch_;
  }
  scratch_ = nullptr;
  scratchChannels_ = 0;
  scratchFrames_ = 0;
}

int CPluginWrapper::GetNumParams() { return effect_ ? effect_->numParams : 0; }

float CPluginWrapper::GetParameter(int index) {
  if (!effect_ || index < 0 || index >= effect_->numParams) return 0.0f;
  return GetParameterDirect(index);
}

void CPluginWrapper::SetParameter(int index, float value) {
  if (!effect_ || index < 0 || index >= effect_->numParams) return;
  if (static_cast<std::size_t>(index) < paramLocks_.size() &&
      paramLocks_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed))
    return;
  if (value == GetParameterDirect(index)) return;
  SetParameterDirect(index, value);
}

float CPluginWrapper::GetParameterDirect(int index) {
  return getParameter_ && effect_ ? getParameter_(effect_, index) : 0.0f;
}

void CPluginWrapper::SetParameterDirect(int index, float value) {
  if (setParameter_ && effect_) setParameter_(effect_, index, value);
}

void CPluginWrapper::GetParamName(int index, char* out) {
  if (!out) return;
  out[0] = 0;
  if (effect_ && index >= 0 && index < effect_->numParams) DispatcherNoTrace(effGetParamName, index, 0, out, 0.0f);
}

void CPluginWrapper::GetParamLabel(int index, char* out) {
  if (!out) return;
  out[0] = 0;
  if (effect_ && index >= 0 && index < effect_->numParams) DispatcherNoTrace(effGetParamLabel, index, 0, out, 0.0f);
}

void CPluginWrapper::GetParamDisplay(int index, char* out) {
  if (!out) return;
  out[0] = 0;
  if (effect_ && index >= 0 && index < effect_->numParams) DispatcherNoTrace(effGetParamDisplay, index, 0, out, 0.0f);
}

bool CPluginWrapper::IsParamSwitch(int index) {
  if (!effect_ || index < 0 || index >= effect_->numParams) return false;
  VstParameterProperties properties{};
  DispatcherNoTrace(effGetParameterProperties, index, 0, &properties, 0.0f);
  return (properties.flags & kVstParameterIsSwitch) != 0;
}

bool CPluginWrapper::Resume() {
  ProcessingGate::Closed processing(lockB_);
  // Told once: plug-ins assert on a resume while resumed and on a suspend while suspended.
  if (effect_ && !resumed_.load(std::memory_order_relaxed)) {
    DispatcherNoTrace(effMainsChanged, 1, 1, nullptr, 0.0f);
    resumed_.store(true, std::memory_order_relaxed);
  }
  return effect_ != nullptr;
}

bool CPluginWrapper::Suspend() {
  ProcessingGate::Closed processing(lockB_);
  if (effect_ && resumed_.load(std::memory_order_relaxed)) {
    // Inside the gate: no block can find the plug-in resumed from here on.
    resumed_.store(false, std::memory_order_relaxed);
    DispatcherNoTrace(effMainsChanged, 0, 0, nullptr, 0.0f);
  }
  return effect_ != nullptr;
}

CPluginWrapper::EventSlot* CPluginWrapper::NextQueueSlot() {
  int n = queue_->numEvents;
  if (n > kMaxEvents - 1) return nullptr;
  EventSlot* slot = reinterpret_cast<EventSlot*>(queue_->events[n]);
  std::memset(slot, 0, sizeof *slot);
  queue_->numEvents = n + 1;
  return slot;
}

void CPluginWrapper::QueueMidiEvent(unsigned char status, unsigned char data1, unsigned char data2, unsigned char data3,
                                    int deltaFrames) {
  EventSlot* slot = NextQueueSlot();
  if (!slot) return;
  auto* event = new (slot) VstMidiEvent{};
  event->type = kVstMidiType;
  event->byteSize = sizeof(VstMidiEvent);
  event->deltaFrames = deltaFrames;
  event->midiData[0] = static_cast<char>(status);
  event->midiData[1] = static_cast<char>(data1);
  event->midiData[2] = static_cast<char>(data2);
  event->midiData[3] = static_cast<char>(data3);
}

#ifndef PLUGIN_WRAPPER_PROBE_REVISION
void CPluginWrapper::QueueSysExEvent(char* dump, int bytes) {
  EventSlot* slot = NextQueueSlot();
  if (!slot) return;
  auto* event = new (slot) VstMidiSysexEvent{};
  event->type = kVstSysExType;
  // The record's real size on this platform, which the slot is sized for.
  event->byteSize = sizeof(VstMidiSysexEvent);
  event->dumpBytes = bytes;
  event->sysexDump = dump;
}
#endif

void CPluginWrapper::SilenceChannels(float** channels, int frames) {
  if (!channels || frames <= 0) return;
  for (int c = 0; c < channelCount_; ++c)
    if (channels[c]) std::memset(channels[c], 0, static_cast<std::size_t>(frames) * sizeof(float));
}

void CPluginWrapper::ProcessBlock(float** channels, int frames, HostTimeRecord* time) {
  ProcessBlockOutOfPlace(channels, channels, frames, time);
}

// The forced unwind's handler below binds a null reference by design (the unwind carries no
// C++ object): the sanitizer's null check stays out of this function, which is never inlined
// (inlined, its handler would be checked as part of its caller).
__attribute__((no_sanitize("null"), noinline)) void CPluginWrapper::ProcessBlockOutOfPlace(float** inputs,
                                                                                           float** outputs, int frames,
                                                                                           HostTimeRecord* time) {
  // One attempt only: the audio thread never waits for the main thread. Left on every way
  // out, the forced unwind of a thread the host cancels included.
  ProcessingGate::Block block(lockB_);
  if (!block.Entered()) {
    SilenceChannels(outputs, frames);
    return;
  }
  if (busy_.load(std::memory_order_acquire) || !effect_ || !outputs || frames <= 0) {
    // Unprocessed, the outputs carry the inputs, as they do in place.
    PassChannels(inputs, outputs, frames);
    return;
  }
  if (!resumed_.load(std::memory_order_relaxed)) {
    // Decided inside the gate, where suspend and resume are made: a suspended plug-in (or
    // one never resumed) is not processed, and the host hears silence, as for a change.
    SilenceChannels(outputs, frames);
    return;
  }
  if (frames > blockSize_ || failed_) {
    // The plug-in and the scratch buffers were prepared for blockSize_ frames at most; a plug-in
    // that failed is not called again. Events for it are dropped, never kept for a later one.
    SilenceChannels(outputs, frames);
    if (frames > blockSize_) NoteOversizeBlock(frames);
    if (failed_) queue_->numEvents = 0;
    return;
  }
  if (time) UpdateTimeInfo(frames, time);
  std::swap(deliver_, queue_);
  // Declared after the gate's guard, so it runs before the gate opens.
  const BlockSpending spending(*this);
  try {
    if (deliver_->numEvents > 0)
      DispatcherNoTrace(effProcessEvents, 0, 0, reinterpret_cast<VstEvents*>(deliver_), 0.0f);
    if (effect_->flags & effFlagsCanReplacing)
      ProcessReplacing(inputs, outputs, frames);
    else
      ProcessAccumulating(inputs, outputs, frames);
  } catch (abi::__forced_unwind&) {
    // A thread being cancelled must go on unwinding; the guards end the block.
    ForgetUnwoundFrames();
    throw;
  } catch (...) {
    // A plug-in that failed in the middle of a block is in a state nobody knows: it is not
    // called to process again until a plug-in is loaded anew, and the host hears silence.
    // Told from the idle: nothing here writes or waits.
    failed_ = true;
    SilenceChannels(outputs, frames);
    failureToReport_.store(true, std::memory_order_relaxed);
  }
}

void CPluginWrapper::EndBlock() {
  timeInfo_.flags &= ~kVstTransportChanged;
  PublishTimeInfo();
  deliver_->numEvents = 0;
}

void CPluginWrapper::NoteOversizeBlock(int frames) {
  // The first one is told; the main thread reads both numbers at once.
  std::uint64_t none = 0;
  oversizeBlock_.compare_exchange_strong(
      none,
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(frames)) << 32 | static_cast<std::uint32_t>(blockSize_),
      std::memory_order_relaxed);
}

void CPluginWrapper::ReportAudioThreadFaults() {
  const std::uint64_t oversize = oversizeBlock_.load(std::memory_order_relaxed);
  if (oversize != 0 && !oversizeReported_) {
    oversizeReported_ = true;
    std::fprintf(stderr, "PluginWrapper: a block of %d frames exceeds the block size %d; output silenced.\n",
                 static_cast<int>(static_cast<std::uint32_t>(oversize >> 32)),
                 static_cast<int>(static_cast<std::uint32_t>(oversize)));
  }
  if (failureToReport_.exchange(false, std::memory_order_relaxed))
    std::fprintf(stderr, "PluginWrapper: the plug-in failed while processing; its output is silenced.\n");
}

void CPluginWrapper::PassChannels(float** inputs, float** outputs, int frames) {
  if (!inputs || !outputs || inputs == outputs || frames <= 0) return;
  for (int c = 0; c < channelCount_; ++c)
    if (outputs[c] && inputs[c] && outputs[c] != inputs[c])
      std::memcpy(outputs[c], inputs[c], static_cast<std::size_t>(frames) * sizeof(float));
}

void CPluginWrapper::UpdateTimeInfo(int frames, HostTimeRecord* time) {
  timeInfo_.timeSigDenominator = time->timeSigDenominator;
  timeInfo_.timeSigNumerator = time->timeSigNumerator;
  timeInfo_.flags |= kVstTimeSigValid;
  timeInfo_.nanoSeconds = time->nanoSeconds;
  double rate = sampleRate_ > 0 ? sampleRate_ : kDefaultRate;
  bool playing = time->playing != 0;
  // Compared with the host's last position, not with our extrapolation, so a position
  // that stays put keeps advancing instead of jumping back every other block.
  if (playing && haveRecordPosition_ && time->position == lastRecordPosition_) {
    if (time->tempo < 1.0) time->tempo = 120.0;
    timeInfo_.ppqPos += (frames / rate) * (time->tempo / 60.0);
  } else {
    timeInfo_.ppqPos = time->position;
  }
  lastRecordPosition_ = time->position;
  haveRecordPosition_ = true;
  double previousTempo = timeInfo_.tempo >= 1.0 ? timeInfo_.tempo : 120.0;
  timeInfo_.samplePos = rate / (previousTempo / 60.0) * timeInfo_.ppqPos;
  timeInfo_.tempo = time->tempo;
  timeInfo_.sampleRate = rate;
  bool wasPlaying = (timeInfo_.flags & kVstTransportPlaying) != 0;
  if (wasPlaying != playing) {
    timeInfo_.flags |= kVstTransportChanged;
    if (playing)
      timeInfo_.flags |= kVstTransportPlaying;
    else
      timeInfo_.flags &= ~kVstTransportPlaying;
  }
  PublishTimeInfo();
}

void CPluginWrapper::ProcessReplacing(float** inputs, float** outputs, int frames) {
  if (processReplacing_ && effect_) processReplacing_(effect_, inputs, outputs, frames);
}

void CPluginWrapper::ProcessAccumulating(float** inputs, float** outputs, int frames) {
  if (!process_ || !effect_) return;
  if (!scratch_ || scratchChannels_ < channelCount_ || frames > scratchFrames_) {
    SilenceChannels(outputs, frames);
    return;
  }
  std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
  for (int c = 0; c < channelCount_; ++c) std::memset(scratch_[c], 0, bytes);
  process_(effect_, inputs, scratch_, frames);
  for (int c = 0; c < channelCount_; ++c) std::memcpy(outputs[c], scratch_[c], bytes);
}

void CPluginWrapper::Idle() {
  ReportAudioThreadFaults();
  TakePostedRequests();
  if (valuesToShow_) {
    valuesToShow_ = false;
    if (listener_) listener_->StateLoaded();
  }
  if (redrawCountDown_ != 0) {
    --redrawCountDown_;
    if (redrawCountDown_ > 0 && editorWindow_) RedrawEditor();
  }
  CopyState& copy = CopyState::Get();
  if (copy.idleWanted.load() && effect_) copy.idleWanted = Dispatcher(effIdle, 0, 0, nullptr, 0.0f) != 0;
  if (editorOpen_) Dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
}

void WrapperIdleTimer(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
  auto& list = CopyState::Get().idleList;
  // By index: an owner may destroy a wrapper from inside its own callback.
  for (std::size_t i = 0; i < list.size(); ++i) {
    CPluginWrapper* wrapper = list[i];
    wrapper->Idle();
    if (i < list.size() && list[i] == wrapper && wrapper->listener_) wrapper->listener_->DeliverPendingReports();
    if (i < list.size() && list[i] == wrapper && wrapper->listener_) wrapper->listener_->ApplyBlockSize();
  }
}

void CPluginWrapper::RefreshProgramNames() {
  if (numPrograms_ <= 0 || !ReportsProgram(0)) return;
  char probe[kProgramNameSize] = {1};
  bool indexed = Dispatcher(effGetProgramNameIndexed, 0, -1, probe, 0.0f) != 0;
  for (int i = 0; i < numPrograms_; ++i) {
    char* name = &programNames_[static_cast<std::size_t>(i) * kProgramNameSize];
    if (indexed) {
      Dispatcher(effGetProgramNameIndexed, i, -1, name, 0.0f);
    } else {
      busy_ = 1;
      Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
      busy_ = 0;
      Dispatcher(effGetProgramName, 0, 0, name, 0.0f);
      busy_ = 0;
    }
    name[kProgramNameSize - 1] = 0;
  }
  if (!indexed) {
    busy_ = 1;
    SelectReportedProgram(currentProgram_);
    busy_ = 0;
  }
}

bool CPluginWrapper::ReportsProgram(VstIntPtr index) const {
  return effect_ && index >= 0 && index < effect_->numPrograms;
}

void CPluginWrapper::SelectReportedProgram(int index) {
  if (ReportsProgram(index)) Dispatcher(effSetProgram, 0, index, nullptr, 0.0f);
}

const char* CPluginWrapper::GetProgramName(int index) const {
  if (index < 0 || index >= numPrograms_) return "";
  return &programNames_[static_cast<std::size_t>(index) * kProgramNameSize];
}

bool CPluginWrapper::IsSynth() { return effect_ && (effect_->flags & effFlagsIsSynth); }

int CPluginWrapper::GetInitialDelay() { return effect_ ? effect_->initialDelay : 0; }

int CPluginWrapper::GetNumInputs() { return numInputs_; }

int CPluginWrapper::GetNumOutputs() { return numOutputs_; }

bool CPluginWrapper::HasProgramChunks() { return effect_ && (effect_->flags & effFlagsProgramChunks); }

#ifndef PLUGIN_WRAPPER_PROBE_REVISION
int CPluginWrapper::GetUniqueID() { return effect_ ? effect_->uniqueID : 0; }
#endif

int CPluginWrapper::CallDispatcher(int opcode, int index, VstIntPtr value, void* pointer, float opt) {
  return static_cast<int>(Dispatcher(opcode, index, value, pointer, opt));
}

VstIntPtr CPluginWrapper::Dispatcher(int opcode, int index, VstIntPtr value, void* pointer, float opt) {
  Trace("      PluginWrapper::>>Dispatcher [ %d  : (%d, %d)  ].\n", opcode, index, value);
  return DispatcherNoTrace(opcode, index, value, pointer, opt);
}

VstIntPtr CPluginWrapper::DispatcherNoTrace(int opcode, int index, VstIntPtr value, void* pointer, float opt) {
  if (!dispatcher_ || !effect_) return 0;
  return dispatcher_(effect_, opcode, index, value, pointer, opt);
}

VstTimeInfo* CPluginWrapper::GetTimeInfo() { return &timeInfo_; }

const VstTimeInfo* CPluginWrapper::TimeInfoForCaller() {
  if (lockB_.OnBlockThread()) return &timeInfo_;
  // Never the audio path's: its calls come inside a block, on the block's thread.
  thread_local VstTimeInfo copy;
  copy = publishedTime_.Read();
  return &copy;
}

const CPluginWrapper* CPluginWrapper::MakingOnThisThread() { return making_; }

int CPluginWrapper::WrapperCount() { return CopyState::Get().wrapperCount; }

std::size_t CPluginWrapper::IdleListSize() { return CopyState::Get().idleList.size(); }

bool CPluginWrapper::IdleTimerRunning() { return CopyState::Get().timerId != 0; }

bool CPluginWrapper::WantsMidi() { return CopyState::Get().wantsMidi.load(); }
