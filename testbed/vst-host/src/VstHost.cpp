/*
 * Loads a VST 2 plug-in, drives it through its dispatcher and process functions, and answers its
 * calls back to the host. The usual path is load, open, resume, then queued MIDI and processed
 * blocks, and finally unload, which undoes whatever is still active. Calls from the plug-in arrive
 * at one static callback, which finds the host object and answers from its settings. Buffers lent
 * to the plug-in have guards, and damage to them is noted by label. One mutex covers the recorded
 * calls, the damage list and the reported delays; other state is not under it.
 */
#include "VstHost.h"

#include <algorithm>
#include <cstring>

#include "win/message.h"
#include "win/module.h"

namespace vsthost {

namespace {

// Hosts commonly pass far more than the published text limits; plug-ins must still stop there.
constexpr std::size_t kTextBuffer = 256;
constexpr std::size_t kHostStringMax = kVstMaxVendorStrLen;

// The host whose load is running on this thread: the entry calls back before the
// host can put itself into the effect record.
thread_local VstHost* t_loadingHost = nullptr;

// The effect record names its host once load has stored it there. Before that, or when the plug-in
// passes no effect, only the thread's loading host can answer, and outside a load that is null.
VstHost* hostOf(AEffect* effect) {
  if (effect && effect->resvd1) return reinterpret_cast<VstHost*>(effect->resvd1);
  return t_loadingHost;
}

void copyHostString(void* ptr, const std::string& value) {
  if (!ptr) return;
  char* out = static_cast<char*>(ptr);
  // The limit includes the terminator, so one character less than it is copied and longer text is
  // cut.
  std::size_t n = std::min(value.size(), kHostStringMax - 1);
  std::memcpy(out, value.data(), n);
  out[n] = 0;
}

// The text of an audioMasterCanDo call, up to its terminator or 256 bytes.
std::string canDoText(const void* ptr) {
  if (!ptr) return {};
  const char* text = static_cast<const char*>(ptr);
  return std::string(text, strnlen(text, 256));
}

}  // namespace

VstHost::VstHost(HostSettings settings) : settings_(std::move(settings)) {}

VstHost::~VstHost() { unload(); }

bool VstHost::load(const std::string& path) {
  unload();
  error_.clear();
  module_ = win::LoadLibrary(path.c_str());
  if (!module_) {
    error_ = "cannot load " + path + ": " + win::LastModuleErrorText();
    return false;
  }
  PluginEntryProc entry = nullptr;
  // The first name found wins, so a module exporting both main and VSTPluginMain is entered
  // through main.
  for (const char* name : {"main", "Main", "VSTPluginMain"}) {
    entry = reinterpret_cast<PluginEntryProc>(win::GetProcAddress(module_, name));
    if (entry) {
      entryName_ = name;
      break;
    }
  }
  if (!entry) {
    error_ = path + " exports none of main, Main, VSTPluginMain";
    unload();
    return false;
  }
  // Set only around the entry call, so that callbacks made from inside it reach this host.
  t_loadingHost = this;
  AEffect* effect = entry(&VstHost::audioMaster);
  t_loadingHost = nullptr;
  if (!effect) {
    error_ = "the entry of " + path + " returned no effect";
    unload();
    return false;
  }
  if (effect->magic != kEffectMagic || !effect->dispatcher) {
    error_ = path + " returned a record without the VstP magic or without a dispatcher";
    unload();  // nothing to close: the record cannot be trusted
    return false;
  }
  // Stored before effect_ is set, and so before any dispatch: callbacks during effOpen already
  // find their host.
  effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
  effect_ = effect;
  return true;
}

// Rate and block size follow effOpen, so the plug-in knows both before resume switches it on.
void VstHost::open() {
  if (!effect_) return;
  dispatch(effOpen);
  setSampleRate(settings_.sampleRate);
  setBlockSize(settings_.blockSize);
}

// The order matters: editor and processing stop before effClose, and the module goes last because
// the effect's code lives in it. effect_ is dropped right after effClose, since the record may no
// longer exist. A second call finds nothing to do.
void VstHost::unload() {
  if (effect_) {
    if (editorOpen_) closeEditor();
    if (running_) suspend();
    dispatch(effClose);
    effect_ = nullptr;
  }
  if (module_) {
    win::FreeLibrary(module_);
    module_ = nullptr;
  }
}

VstIntPtr VstHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // Without an effect every request answers 0, so the setters can be used before load and just
  // store their value.
  if (!effect_ || !effect_->dispatcher) return 0;
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string VstHost::fetchText(VstInt32 opcode, VstInt32 index, VstIntPtr value, const char* what) {
  GuardedBuffer buffer(kTextBuffer);
  dispatch(opcode, index, value, buffer.data());
  checkGuards(buffer, std::string(what) + " " + std::to_string(index));
  // Ends the text even if the plug-in filled all 256 bytes without a terminator.
  buffer.text()[kTextBuffer - 1] = 0;
  return buffer.text();
}

void VstHost::setSampleRate(float rate) {
  // Stored before the dispatch, so a plug-in that asks for the rate while handling the change gets
  // the new one.
  settings_.sampleRate = rate;
  dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void VstHost::setBlockSize(VstInt32 frames) {
  settings_.blockSize = frames;
  dispatch(effSetBlockSize, 0, frames);
}

// Power goes on before processing starts, and suspend reverses the order. The flag makes repeated
// calls harmless, so the plug-in sees each change once.
void VstHost::resume() {
  if (!effect_ || running_) return;
  dispatch(effMainsChanged, 0, 1);
  dispatch(effStartProcess);
  running_ = true;
}

void VstHost::suspend() {
  if (!effect_ || !running_) return;
  dispatch(effStopProcess);
  dispatch(effMainsChanged, 0, 0);
  running_ = false;
}

// The event waits for the next processed block, and deltaFrames counts from that block's first
// frame.
void VstHost::queueMidi(unsigned char status, unsigned char data1, unsigned char data2, VstInt32 deltaFrames) {
  VstMidiEvent event{};
  event.type = kVstMidiType;
  event.byteSize = sizeof(VstMidiEvent);
  event.deltaFrames = deltaFrames;
  event.midiData[0] = static_cast<char>(status);
  event.midiData[1] = static_cast<char>(data1);
  event.midiData[2] = static_cast<char>(data2);
  pendingMidi_.push_back(event);
}

void VstHost::prepareBuffers(VstInt32 frames) {
  std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
  // Channel counts are read from the effect for each block, so a plug-in that changes them is
  // followed. The pointers are collected after the resize, which may move the buffers.
  inputBuffers_.resize(static_cast<std::size_t>(std::max(effect_->numInputs, 0)));
  outputBuffers_.resize(static_cast<std::size_t>(std::max(effect_->numOutputs, 0)));
  inputPointers_.clear();
  outputPointers_.clear();
  for (auto& b : inputBuffers_) {
    b.reset(bytes);
    inputPointers_.push_back(b.samples());
  }
  for (auto& b : outputBuffers_) {
    b.reset(bytes);
    outputPointers_.push_back(b.samples());
  }
}

// Inputs beyond the effect's own are ignored, and outputs gets one vector of the given length per
// effect output. With no effect or no frames, outputs is left empty and queued MIDI stays queued.
void VstHost::processBlock(const std::vector<const float*>& inputs, std::vector<std::vector<float>>& outputs,
                           VstInt32 frames) {
  outputs.clear();
  if (!effect_ || frames <= 0) return;
  prepareBuffers(frames);
  for (std::size_t c = 0; c < inputBuffers_.size() && c < inputs.size(); ++c) {
    if (inputs[c]) std::memcpy(inputBuffers_[c].samples(), inputs[c], static_cast<std::size_t>(frames) * sizeof(float));
  }

  if (!pendingMidi_.empty()) {
    // A VstEvents head followed by as many pointers as there are events.
    std::size_t count = pendingMidi_.size();
    // Room for at least two pointers keeps the block as large as the VstEvents struct itself,
    // which declares two. Three events take the head plus three pointers.
    eventsBlock_.assign(offsetof(VstEvents, events) + std::max<std::size_t>(count, 2) * sizeof(VstEvent*), 0);
    auto* events = reinterpret_cast<VstEvents*>(eventsBlock_.data());
    events->numEvents = static_cast<VstInt32>(count);
    auto** pointers = reinterpret_cast<VstEvent**>(eventsBlock_.data() + offsetof(VstEvents, events));
    // These point into pendingMidi_, so nothing may be added to it until it is cleared after
    // processing; growth could move the events.
    for (std::size_t i = 0; i < count; ++i) pointers[i] = reinterpret_cast<VstEvent*>(&pendingMidi_[i]);
    dispatch(effProcessEvents, 0, 0, events);
  }

  // The replacing call overwrites the outputs; the older process call adds to them and is used
  // only when replacing is not offered.
  if ((effect_->flags & effFlagsCanReplacing) && effect_->processReplacing) {
    effect_->processReplacing(effect_, inputPointers_.data(), outputPointers_.data(), frames);
  } else if (effect_->process) {
    effect_->process(effect_, inputPointers_.data(), outputPointers_.data(), frames);
  }
  pendingMidi_.clear();
  // Advanced only after processing, so time queries made during the block see the position of its
  // start.
  time_.advance(frames, settings_.sampleRate);

  // Inputs are checked too, since a plug-in can write past those as well.
  for (std::size_t c = 0; c < inputBuffers_.size(); ++c) checkGuards(inputBuffers_[c], "input " + std::to_string(c));
  for (std::size_t c = 0; c < outputBuffers_.size(); ++c) {
    checkGuards(outputBuffers_[c], "output " + std::to_string(c));
    const float* samples = outputBuffers_[c].samples();
    outputs.emplace_back(samples, samples + frames);
  }
}

std::vector<ParameterInfo> VstHost::parameters() {
  std::vector<ParameterInfo> list;
  if (!effect_) return list;
  for (VstInt32 i = 0; i < effect_->numParams; ++i) {
    ParameterInfo info{i, fetchText(effGetParamName, i, 0, "parameter name"),
                       fetchText(effGetParamLabel, i, 0, "parameter label"),
                       fetchText(effGetParamDisplay, i, 0, "parameter display"),
                       effect_->getParameter ? effect_->getParameter(effect_, i) : 0.0f};
    list.push_back(std::move(info));
  }
  return list;
}

std::vector<std::string> VstHost::programs() {
  std::vector<std::string> names;
  if (!effect_) return names;
  for (VstInt32 i = 0; i < effect_->numPrograms; ++i) {
    GuardedBuffer buffer(kTextBuffer);
    // An answer of 0 at any index switches to the other way for the whole list, and names gathered
    // so far are dropped. That way really changes the plug-in's program, so the current one is
    // remembered and selected again at the end.
    if (dispatch(effGetProgramNameIndexed, i, -1, buffer.data()) == 0) {
      // Without the indexed query: select each program in turn, as hosts do.
      VstIntPtr current = dispatch(effGetProgram);
      names.clear();
      for (VstInt32 k = 0; k < effect_->numPrograms; ++k) {
        dispatch(effSetProgram, 0, k);
        names.push_back(fetchText(effGetProgramName, k, 0, "program name"));
      }
      dispatch(effSetProgram, 0, current);
      return names;
    }
    checkGuards(buffer, "program name " + std::to_string(i));
    buffer.text()[kTextBuffer - 1] = 0;
    names.emplace_back(buffer.text());
  }
  return names;
}

std::vector<unsigned char> VstHost::getChunk(bool preset) {
  void* data = nullptr;
  VstIntPtr size = dispatch(effGetChunk, preset ? 1 : 0, 0, &data);
  if (size <= 0 || !data) return {};
  auto* bytes = static_cast<unsigned char*>(data);
  // The plug-in keeps ownership of its chunk memory, so the bytes are copied out at once.
  return std::vector<unsigned char>(bytes, bytes + size);
}

VstIntPtr VstHost::setChunk(const std::vector<unsigned char>& bytes, bool preset) {
  // The plug-in gets a guarded copy that lives only until this method returns, so it has to take
  // what it needs during the call.
  GuardedBuffer buffer(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
  VstIntPtr result = dispatch(effSetChunk, preset ? 1 : 0, static_cast<VstIntPtr>(bytes.size()), buffer.data());
  checkGuards(buffer, "chunk");
  return result;
}

bool VstHost::openEditor(void* parent) {
  if (!effect_ || !(effect_->flags & effFlagsHasEditor)) return false;
  ERect* rect = nullptr;
  // The rectangle belongs to the plug-in and is copied by value; if it gives none, the earlier
  // size stays.
  if (dispatch(effEditGetRect, 0, 0, &rect) && rect) editorRect_ = *rect;
  editorOpen_ = dispatch(effEditOpen, 0, 0, parent) != 0;
  // Some plug-ins know their size only once the editor is open.
  if (editorOpen_ && dispatch(effEditGetRect, 0, 0, &rect) && rect) editorRect_ = *rect;
  return editorOpen_;
}

void VstHost::idleEditor() {
  if (effect_ && editorOpen_) dispatch(effEditIdle);
}

void VstHost::closeEditor() {
  if (effect_ && editorOpen_) dispatch(effEditClose);
  editorOpen_ = false;
}

void VstHost::pump(unsigned maxMs) { win::PumpMessages(maxMs); }

// Returns a copy made under the lock, because the plug-in may call back from another thread while
// the caller reads the list.
std::vector<HostCall> VstHost::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<HostCall> VstHost::callsOf(VstInt32 opcode) const {
  std::vector<HostCall> list;
  std::lock_guard lock(mutex_);
  for (const auto& c : calls_)
    if (c.opcode == opcode) list.push_back(c);
  return list;
}

void VstHost::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::vector<std::string> VstHost::guardDamage() const {
  std::lock_guard lock(mutex_);
  return guardDamage_;
}

std::vector<VstInt32> VstHost::reportedDelays() const {
  std::lock_guard lock(mutex_);
  return reportedDelays_;
}

void VstHost::record(HostCall call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

void VstHost::checkGuards(const GuardedBuffer& buffer, const std::string& label) {
  if (buffer.intact()) return;
  std::lock_guard lock(mutex_);
  guardDamage_.push_back(label);
}

VstIntPtr VstHost::audioMaster(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt) {
  VstHost* host = hostOf(effect);
  // Even with no host found the version is answered, since plug-ins commonly ask for it first and
  // give up on 0.
  if (!host) return opcode == audioMasterVersion ? kVstVersion : 0;
  return host->answer(effect, opcode, index, value, ptr, opt);
}

VstIntPtr VstHost::answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // Counted whether or not calls are recorded. Time queries enter the call list only when both
  // recording flags are on, as they can come with every block.
  if (opcode == audioMasterGetTime) timeQueries_.fetch_add(1, std::memory_order_relaxed);
  if (recordingCalls_ && (opcode != audioMasterGetTime || recordingTimeQueries_))
    record(HostCall{opcode, index, value, opt, opcode == audioMasterCanDo ? canDoText(ptr) : ""});

  switch (opcode) {
    case audioMasterVersion:
      return settings_.version;
    case audioMasterCurrentId:
      return effect ? effect->uniqueID : 0;
    case audioMasterIdle:
      // A message dispatched by the pump may idle again; it must not pump inside itself.
      if (!inIdle_ && settings_.pumpsQueue) {
        inIdle_ = true;
        win::PumpMessages(0);
        inIdle_ = false;
      }
      return 0;
    case audioMasterPinConnected:
      return 0;  // every pin connected
    case audioMasterWantMidi:
      wantsMidi_ = true;
      return 1;
    case audioMasterGetTime:
      return reinterpret_cast<VstIntPtr>(time_.query(settings_.sampleRate));
    case audioMasterProcessEvents:
      return 1;
    case audioMasterIOChanged:
      if (effect) {
        std::lock_guard lock(mutex_);
        // Each report appends the delay as it stands now, so the list shows every change in order.
        reportedDelays_.push_back(effect->initialDelay);
      }
      return 1;
    case audioMasterSizeWindow:
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterNeedIdle:
      return 1;
    case audioMasterGetSampleRate:
      return static_cast<VstIntPtr>(settings_.sampleRate);
    case audioMasterGetBlockSize:
      // A positive answeredBlockSize overrides the real one: with 1024 there and blocks of 512,
      // the plug-in is told 1024.
      return settings_.answeredBlockSize > 0 ? settings_.answeredBlockSize : settings_.blockSize;
    case audioMasterGetInputLatency:
      return settings_.inputLatency;
    case audioMasterGetOutputLatency:
      return settings_.outputLatency;
    case audioMasterGetCurrentProcessLevel:
      return settings_.processLevel;
    case audioMasterGetAutomationState:
      return kVstAutomationOff;
    case audioMasterGetVendorString:
      copyHostString(ptr, settings_.vendor);
      return ptr ? 1 : 0;
    case audioMasterGetProductString:
      copyHostString(ptr, settings_.product);
      return ptr ? 1 : 0;
    case audioMasterGetVendorVersion:
      return settings_.vendorVersion;
    case audioMasterCanDo: {
      auto it = settings_.canDo.find(canDoText(ptr));
      // A capability not listed in the settings answers 0, which means "don't know" rather than a
      // refusal.
      return it == settings_.canDo.end() ? 0 : it->second;
    }
    case audioMasterGetLanguage:
      return 1;  // English
    default:
      return 0;
  }
}

}  // namespace vsthost
