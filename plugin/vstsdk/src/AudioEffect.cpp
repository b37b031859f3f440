#include "vst/AudioEffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "vst/AEffEditor.h"

namespace {

AudioEffect* objectOf(AEffect* e) { return e ? static_cast<AudioEffect*>(e->object) : nullptr; }

// A dispatcher call in progress on this thread. Calls that pump the thread's messages
// (idle) may run host code that closes the very effect they serve; the close then
// waits for the outermost of its calls on this thread to return.
class ActiveCall {
 public:
  explicit ActiveCall(AudioEffect* effect) : effect_(effect), outer_(innermost) { innermost = this; }
  ~ActiveCall() { innermost = outer_; }
  ActiveCall(const ActiveCall&) = delete;
  ActiveCall& operator=(const ActiveCall&) = delete;

  bool closeRequested() const { return closeRequested_; }
  // Defers the close to the outermost call of the effect on this thread; false when
  // no call of it is in progress here.
  static bool deferClose(AudioEffect* effect) {
    ActiveCall* outermost = nullptr;
    for (ActiveCall* call = innermost; call; call = call->outer_) {
      if (call->effect_ == effect) outermost = call;
    }
    if (outermost) outermost->closeRequested_ = true;
    return outermost != nullptr;
  }

 private:
  static thread_local ActiveCall* innermost;
  AudioEffect* const effect_;
  ActiveCall* const outer_;
  bool closeRequested_ = false;
};

thread_local ActiveCall* ActiveCall::innermost = nullptr;

// Opcodes a host sends on its audio thread (bypass too, which hosts switch with the
// blocks). They never pump messages, so no close can arrive inside them, and they must
// not touch thread-local storage: in a loaded module its first use on a thread, or its
// first use after other threads loaded modules, allocates.
bool OnAudioThread(VstInt32 opcode) {
  switch (opcode) {
    case effProcessEvents:
    case effProcessVarIo:
    case effStartProcess:
    case effStopProcess:
    case effSetBypass:
      return true;
    default:
      return false;
  }
}

void closeEffect(AudioEffect* effect) {
  effect->dispatcher(effClose, 0, 0, nullptr, 0.0f);
  // The host gives up the record with effClose; nothing may touch it afterwards.
  delete effect;
}

VstIntPtr dispatchEffect(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  AudioEffect* effect = objectOf(e);
  if (!effect) return 0;
  if (opcode == effClose) {
    if (!ActiveCall::deferClose(effect)) closeEffect(effect);
    return 1;
  }
  if (OnAudioThread(opcode)) return effect->dispatcher(opcode, index, value, ptr, opt);
  VstIntPtr result;
  bool closeRequested;
  {
    ActiveCall call(effect);
    result = effect->dispatcher(opcode, index, value, ptr, opt);
    closeRequested = call.closeRequested();
  }
  if (closeRequested) closeEffect(effect);
  return result;
}

void processEffect(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  if (AudioEffect* effect = objectOf(e)) effect->process(inputs, outputs, frames);
}

// The entries a host calls on its audio thread sit with the plug-ins' hot code (GCC's
// .text.hot), so that a block runs through few pages of code.
[[gnu::hot]] void processReplacingEffect(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  if (AudioEffect* effect = objectOf(e)) effect->processReplacing(inputs, outputs, frames);
}

void processDoubleReplacingEffect(AEffect* e, double** inputs, double** outputs, VstInt32 frames) {
  if (AudioEffect* effect = objectOf(e)) effect->processDoubleReplacing(inputs, outputs, frames);
}

void setParameterEffect(AEffect* e, VstInt32 index, float value) {
  if (AudioEffect* effect = objectOf(e)) effect->setParameter(index, value);
}

float getParameterEffect(AEffect* e, VstInt32 index) {
  AudioEffect* effect = objectOf(e);
  return effect ? effect->getParameter(index) : 0.0f;
}

void writeText(char* text, VstInt32 maxLen, const char* value) {
  if (!text || maxLen < 0) return;
  std::snprintf(text, static_cast<std::size_t>(maxLen) + 1, "%s", value);
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
  std::memset(&cEffect, 0, sizeof(cEffect));
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEffect;
  cEffect.process = processEffect;
  cEffect.setParameter = setParameterEffect;
  cEffect.getParameter = getParameterEffect;
  cEffect.processReplacing = processReplacingEffect;
  cEffect.processDoubleReplacing = processDoubleReplacingEffect;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.ioRatio = 1.0f;
  cEffect.object = this;
  cEffect.uniqueID = CCONST('N', 'o', 'E', 'f');
  cEffect.version = 1;
  // Set directly: a virtual call from the constructor would not reach an override anyway.
  setFlag(effFlagsCanReplacing, true);
}

AudioEffect::~AudioEffect() { delete editor; }

void AudioEffect::setFlag(VstInt32 flag, bool state) {
  if (state)
    cEffect.flags |= flag;
  else
    cEffect.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* newEditor) {
  editor = newEditor;
  setFlag(effFlagsHasEditor, newEditor != nullptr);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 0;
    case effSetProgram:
      if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      setProgramName(static_cast<char*>(ptr));
      return 0;
    case effGetProgramName:
      getProgramName(static_cast<char*>(ptr));
      return 0;
    case effGetParamLabel:
      getParameterLabel(index, static_cast<char*>(ptr));
      return 0;
    case effGetParamDisplay:
      getParameterDisplay(index, static_cast<char*>(ptr));
      return 0;
    case effGetParamName:
      getParameterName(index, static_cast<char*>(ptr));
      return 0;
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<VstInt32>(value));
      return 0;
    case effMainsChanged:
      if (value == 0)
        suspend();
      else
        resume();
      return 0;
    case effEditGetRect:
      return editor && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
      return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
      if (editor) editor->close();
      return 0;
    case effEditIdle:
      if (editor) editor->idle();
      return 0;
    case effIdentify:
      return CCONST('N', 'v', 'E', 'f');
    case effGetChunk:
      return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
      return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
      return 0;
  }
}

VstIntPtr AudioEffect::setParameterAutomated(VstInt32 index, float value) {
  setParameter(index, value);
  return audioMaster ? audioMaster(&cEffect, audioMasterAutomate, index, 0, nullptr, value) : 0;
}

void AudioEffect::getParameterLabel(VstInt32, char* label) { clearText(label); }
void AudioEffect::getParameterDisplay(VstInt32, char* text) { clearText(text); }
void AudioEffect::getParameterName(VstInt32, char* text) { clearText(text); }

VstInt32 AudioEffect::getMasterVersion() {
  VstInt32 version = 1;
  if (audioMaster) {
    version = static_cast<VstInt32>(audioMaster(&cEffect, audioMasterVersion, 0, 0, nullptr, 0.0f));
    if (version == 0) version = 1;
  }
  return version;
}

VstInt32 AudioEffect::getCurrentUniqueId() {
  return audioMaster ? static_cast<VstInt32>(audioMaster(&cEffect, audioMasterCurrentId, 0, 0, nullptr, 0.0f)) : 0;
}

void AudioEffect::masterIdle() {
  if (audioMaster) audioMaster(&cEffect, audioMasterIdle, 0, 0, nullptr, 0.0f);
}

bool AudioEffect::isInputConnected(VstInt32 input) {
  if (!audioMaster) return true;
  return audioMaster(&cEffect, audioMasterPinConnected, input, 0, nullptr, 0.0f) == 0;
}

bool AudioEffect::isOutputConnected(VstInt32 output) {
  if (!audioMaster) return true;
  return audioMaster(&cEffect, audioMasterPinConnected, output, 1, nullptr, 0.0f) == 0;
}

void AudioEffect::dB2string(float value, char* text, VstInt32 maxLen) {
  char buffer[32];
  if (value <= 0.0f)
    std::snprintf(buffer, sizeof buffer, "-oo");
  else
    std::snprintf(buffer, sizeof buffer, "%.2f", 20.0 * std::log10(value));
  writeText(text, maxLen, buffer);
}

void AudioEffect::Hz2string(float samples, char* text, VstInt32 maxLen) {
  char buffer[32];
  if (samples == 0.0f)
    std::snprintf(buffer, sizeof buffer, "0");
  else
    std::snprintf(buffer, sizeof buffer, "%.0f", getSampleRate() / samples);
  writeText(text, maxLen, buffer);
}

void AudioEffect::ms2string(float samples, char* text, VstInt32 maxLen) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", samples * 1000.0 / getSampleRate());
  writeText(text, maxLen, buffer);
}

void AudioEffect::float2string(float value, char* text, VstInt32 maxLen) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
  writeText(text, maxLen, buffer);
}

void AudioEffect::int2string(VstInt32 value, char* text, VstInt32 maxLen) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  writeText(text, maxLen, buffer);
}
