// The audioMaster callback: the adapter's answers to its hosted plug-ins.
#include <algorithm>
#include <cstring>

#include "CPluginWrapper.h"
#include "CPluginWrapperCallback.h"
#include "PluginWrapperCopyState.h"
#include "win/window.h"

namespace {

constexpr VstIntPtr kHostVersion = 2200;
constexpr int kAudioMasterEmptyPanelWidth = 425;

struct CanDoRow {
  const char* capability;
  int answer;
};

// The negative answer in the last row ends the search in CanDo, so a new row must go above it and
// must not use a negative number as its answer.
constexpr CanDoRow kCanDo[] = {{"sendVstEvents", 1},
                               {"sendVstMidiEvent", 1},
                               {"sendVstTimeInfo", 1},
                               {"receiveVstEvents", 0},
                               {"receiveVstMidiEvent", 0},
                               {"receiveVstTimeInfo", 0},
                               {"reportConnectionChanges", 1},
                               {"acceptIOChanges", 0},
                               {"sizeWindow", 1},
                               {"asyncProcessing", 0},
                               {"offline", 0},
                               {"supplyIdle", 1},
                               {"supportShell", 0},
                               {"openFileSelector", 0},
                               {"editFile", 0},
                               {"closeFileSelector", 0},
                               {"end", -1}};

// An unlisted capability and a null text both answer 0, just like the rows that say 0, so those
// rows only spell out the refusal.
VstIntPtr CanDo(const char* text) {
  if (!text) return 0;
  for (const CanDoRow& row : kCanDo) {
    if (row.answer < 0) break;
    if (std::strcmp(row.capability, text) == 0) return row.answer;
  }
  return 0;
}

// Copies the terminator too and is told no size: the plug-in's buffer must hold the whole text
// plus one byte.
void CopyText(void* destination, const char* text) {
  if (destination) std::memcpy(destination, text, std::strlen(text) + 1);
}

}  // namespace

// Static, so the wrapper is recovered from the effect's resvd1, which Load fills in only after the
// entry point returns. Cases that need a wrapper therefore have an answer for null. A plug-in may
// call from any thread, which is why some requests are carried out here and others posted for
// Idle.
VstIntPtr CPluginWrapper::AMCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* pointer,
                                     float opt) {
  // resvd1 is null while the entry point runs and for effects we did not load.
  auto* wrapper = effect ? reinterpret_cast<CPluginWrapper*>(effect->resvd1) : nullptr;
  Trace("         PluginWrapper::<<AMCallback [ %d  : (%d, %d)  ].\n", opcode, index, value);
  CopyState& copy = CopyState::Get();
  switch (opcode) {
    case audioMasterAutomate:
      // A wrapper implies an effect, so numParams can be read here; negative indices are turned
      // away in OnAutomate.
      return wrapper && index < effect->numParams ? wrapper->OnAutomate(index, opt) : 0;
    case audioMasterVersion:
      return kHostVersion;
    case audioMasterCurrentId:
      return CCONST('T', 'E', 'S', 'T');
    case audioMasterIdle: {
      // Only the thread that owns the timer pumps; any other thread must not be held. Asked
      // without thread-local storage, whose first use on a thread can allocate.
      if (copy.homeThread.load(std::memory_order_acquire) != std::this_thread::get_id()) return 0;
      // Pumping can dispatch a message that makes a plug-in ask for idle again. The exchange lets
      // the outer call pump and the nested one skip it; the owner's Idle below still runs for
      // both.
      if (!copy.idlePumpGuard.exchange(true)) {
        if (wrapper) wrapper->Idle();
        win::PumpMessages(20);
        copy.idlePumpGuard = false;
      }
      if (wrapper && wrapper->listener_) wrapper->listener_->Idle();
      return 0;
    }
    case audioMasterPinConnected:
#ifdef PLUGIN_WRAPPER_PROBE_REVISION
      return 0;
#else
      return wrapper ? wrapper->OnPinConnected(index, value) : 0;
#endif
    case audioMasterWantMidi:
      copy.wantsMidi = true;
      return 0;
    case audioMasterGetTime:
      // On the block's thread this is the live record; elsewhere it is a per-thread copy that the
      // next request on the same thread overwrites.
      return wrapper ? reinterpret_cast<VstIntPtr>(wrapper->TimeInfoForCaller()) : 0;
    case audioMasterTempoAt:
      return wrapper ? static_cast<VstIntPtr>(static_cast<int>(wrapper->TimeInfoForCaller()->tempo)) * 10000 : 1200000;
    case audioMasterNeedIdle:
      // The flag is shared by all wrappers. Idle calls effIdle while it is set and stores back
      // whether the plug-in answered non-zero.
      copy.idleWanted = true;
      return 1;
    case audioMasterSizeWindow:
#ifdef PLUGIN_WRAPPER_PROBE_REVISION
      return 0;
#else
      // Window work stays on the main thread. A request from another thread is answered 1 at once,
      // before the resize takes place at a later idle.
      if (wrapper && wrapper->OnMainThread())
        wrapper->OnSizeWindow(index, static_cast<int>(value));
      else if (wrapper)
        wrapper->PostSizeWindow(index, static_cast<int>(value));
      return 1;
#endif
    case audioMasterGetSampleRate: {
      // Only the host's format is answered for a plug-in still being made.
      const CPluginWrapper* format = wrapper ? wrapper : MakingOnThisThread();
      return format && format->sampleRate_ > 0 ? format->sampleRate_ : 44100;
    }
    case audioMasterGetBlockSize: {
      // Load names its wrapper in a thread-local while the entry point runs, so a plug-in asking
      // from there gets the size already set on that wrapper, or 1024 if there is none.
      const CPluginWrapper* format = wrapper ? wrapper : MakingOnThisThread();
      return format && format->blockSize_ > 0 ? format->blockSize_ : 1024;
    }
    case audioMasterGetVendorString:
      CopyText(pointer, "Brantis");
      return 0;
    case audioMasterGetProductString:
#ifdef PLUGIN_WRAPPER_PROBE_REVISION
      CopyText(pointer, "Sondrel");
#else
      CopyText(pointer, "Rendaro2");
#endif
      return 1;
    case audioMasterCanDo:
      return CanDo(static_cast<const char*>(pointer));
    case audioMasterUpdateDisplay:
      if (wrapper && !wrapper->OnMainThread()) {
        // It asks the plug-in for program names: the main thread's, at the next idle.
        wrapper->displayUpdatePosted_.store(true, std::memory_order_release);
        return 0;
      }
      return wrapper ? wrapper->OnUpdateDisplay() : 0;
    case audioMasterProcessEvents:
      return wrapper ? wrapper->OnProcessEvents(static_cast<VstEvents*>(pointer)) : 0;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
      if (!effect || index >= effect->numParams || !wrapper) return 0;
      return wrapper->OnEdit(index, opcode == audioMasterBeginEdit);
    default:
      return 0;
  }
}

VstIntPtr CPluginWrapper::OnAutomate(int index, float value) {
  if (index < 0) return 0;
  // An in-range value is a report for the owner: 1.0 is passed on, while 1.5 locks the parameter.
  // A NaN fails both comparisons and locks it too.
  if (value >= 0.0f && value <= 1.0f) {
    if (listener_ && loadFinished_) listener_->Automate(index, value);
  } else if (static_cast<std::size_t>(index) < paramLocks_.size()) {
    // A value outside 0..1 hands the parameter to the plug-in until the next load.
    paramLocks_[static_cast<std::size_t>(index)].store(1, std::memory_order_relaxed);
  }
  return 0;
}

VstIntPtr CPluginWrapper::OnPinConnected(int index, VstIntPtr value) {
  if (!listener_) return 0;
  // The answer is inverted: 0 means connected, which is also what a wrapper without a listener
  // says.
  return listener_->IsPinConnected(value != 0, index) ? 0 : 1;
}

VstIntPtr CPluginWrapper::OnUpdateDisplay() {
  if (!loadFinished_) return 0;
  currentProgram_ = static_cast<int>(Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f));
  char probe[kProgramNameSize] = {};
  // Names are refreshed only if the plug-in can give them by index. Otherwise RefreshProgramNames
  // would step through every program with effSetProgram, disturbing the plug-in in the middle of
  // its own update.
  if (ReportsProgram(0) && Dispatcher(effGetProgramNameIndexed, 0, -1, probe, 0.0f) != 0) RefreshProgramNames();
  redrawCountDown_ = 1;
  // A plug-in that took a program on its own says so only here. The owner's controls follow
  // at the idle, outside whatever host call the plug-in may be answering now.
  valuesToShow_ = true;
  return 0;
}

VstIntPtr CPluginWrapper::OnEdit(int index, bool begin) {
  if (listener_ && loadFinished_) {
    listener_->EditGesture(index, begin ? 1 : 0);
    listener_->Idle();
  }
  return 1;
}

// A MIDI effect's or instrument's own MIDI goes to the owner, which hands it to the host.
VstIntPtr CPluginWrapper::OnProcessEvents(VstEvents* events) {
  // Events that cannot be handed on are dropped, not queued, and the 0 tells the plug-in so.
  if (!events || !listener_ || !loadFinished_) return 0;
  listener_->SendMidiEvents(events);
  return 1;
}

void CPluginWrapper::PostSizeWindow(int width, int height) {
  // Both sizes share one atomic word, so a reader never pairs the width of one request with the
  // height of another: 640 by 480 is stored as 640 << 32 | 480. The unsigned casts keep a negative
  // height from spilling into the width's half. A later post replaces an earlier one.
  postedSize_.store(
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 32 | static_cast<std::uint32_t>(height),
      std::memory_order_relaxed);
  // Set after the size, with release: whoever sees the flag through the acquire exchange also sees
  // that size.
  sizeWindowPosted_.store(true, std::memory_order_release);
}

void CPluginWrapper::TakePostedRequests() {
  // The flag is cleared before the size is read, so a post arriving in between raises it again and
  // is handled at the next idle instead of being lost.
  if (sizeWindowPosted_.exchange(false, std::memory_order_acquire)) {
    const std::uint64_t size = postedSize_.load(std::memory_order_relaxed);
    OnSizeWindow(static_cast<int>(static_cast<std::uint32_t>(size >> 32)),
                 static_cast<int>(static_cast<std::uint32_t>(size)));
  }
  // Idle calls this before it tests valuesToShow_, so a posted update reaches the owner's
  // StateLoaded within the same idle.
  if (displayUpdatePosted_.exchange(false, std::memory_order_acquire)) OnUpdateDisplay();
}

VstIntPtr CPluginWrapper::OnSizeWindow(int width, int height) {
  if (!listener_) return 1;
  listener_->ResizeEditor(width, height);
  // The owner has been told the width as asked; only the wrapper's own panel is widened. A request
  // for 300 by 200 gives the owner 300 by 200 and the panel 425 by 200.
  width = std::max(width, kAudioMasterEmptyPanelWidth);
  editorRect_.bottom = static_cast<VstInt16>(height);
  editorRect_.right = static_cast<VstInt16>(width);
  if (editorWindow_)
    win::SetWindowPos(editorWindow_, nullptr, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER);
  editorWidth_ = width;
  editorHeight_ = height;
  return 1;
}
