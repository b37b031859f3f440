// A VST plug-in written straight on the published record, for the adapter's audio-path tests:
// its processing halves its input and asks its host everything a plug-in may ask from an audio
// thread; with ADAPTER_TEST_PLUGIN_THREAD it also runs a thread of its own, from effOpen to
// effClose, that reports edits and automation and asks for idle and time, as an editor's thread
// would, while the host makes, renders and removes it. It uses nothing thread-local and does not
// touch the heap while it processes, so what an audio thread's block costs is the host's.
#include <atomic>
#include <cstring>
#include <thread>

#include "vst/vst24.h"

namespace {

struct HostCallingPlugIn {
  AEffect effect{};
  audioMasterCallback host = nullptr;
  std::thread own;
  std::atomic<bool> stop{false};
  float gain = 0.5f;
  VstMidiEvent note{};
  struct {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[1];
  } sent{};
  // Each thread writes answers into its own.
  char audioText[kVstMaxVendorStrLen + 64] = {};
  char ownText[2] = {};

  // The host sets it from its main thread while blocks run.
  float Gain() { return std::atomic_ref<float>(gain).load(); }

  VstIntPtr Host(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* pointer = nullptr, float opt = 0.0f) {
    return host(&effect, opcode, index, value, pointer, opt);
  }

  void AskFromAudioThread() {
    Host(audioMasterIdle);
    if (const auto* time = reinterpret_cast<const VstTimeInfo*>(Host(audioMasterGetTime, 0, kVstTempoValid)))
      audioText[0] = static_cast<char>(time->tempo > 0.0);
    Host(audioMasterGetSampleRate);
    Host(audioMasterGetBlockSize);
    Host(audioMasterTempoAt);
    Host(audioMasterVersion);
    Host(audioMasterCurrentId);
    Host(audioMasterCanDo, 0, 0, const_cast<char*>("sendVstTimeInfo"));
    Host(audioMasterGetVendorString, 0, 0, audioText);
    Host(audioMasterGetProductString, 0, 0, audioText);
    Host(audioMasterPinConnected, 0, 1);
    Host(audioMasterBeginEdit, 0);
    Host(audioMasterAutomate, 0, 0, nullptr, Gain());
    Host(audioMasterEndEdit, 0);
    Host(audioMasterUpdateDisplay);
    Host(audioMasterSizeWindow, 300, 200);
    Host(audioMasterProcessEvents, 0, 0, &sent);
  }

  void RunOwnThread() {
    while (!stop.load()) {
      Host(audioMasterBeginEdit, 0);
      Host(audioMasterAutomate, 0, 0, nullptr, 0.25f);
      Host(audioMasterEndEdit, 0);
      Host(audioMasterIdle);
      if (const auto* time = reinterpret_cast<const VstTimeInfo*>(Host(audioMasterGetTime)))
        ownText[0] = static_cast<char>(time->samplePos > 0.0);
      Host(audioMasterProcessEvents, 0, 0, &sent);
      std::this_thread::yield();
    }
  }
};

HostCallingPlugIn* Of(AEffect* effect) { return static_cast<HostCallingPlugIn*>(effect->object); }

VstIntPtr Dispatch(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* pointer, float) {
  HostCallingPlugIn* plugIn = Of(effect);
  switch (opcode) {
    case effOpen:
#ifdef ADAPTER_TEST_PLUGIN_THREAD
      plugIn->own = std::thread([plugIn] { plugIn->RunOwnThread(); });
#endif
      return 0;
    case effClose:
      plugIn->stop.store(true);
      if (plugIn->own.joinable()) plugIn->own.join();
      delete plugIn;
      return 0;
    case effGetParamName:
      if (pointer) std::strcpy(static_cast<char*>(pointer), "Gain");
      return 0;
    case effGetVstVersion:
      return 2400;
    default:
      return 0;
  }
}

void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
  HostCallingPlugIn* plugIn = Of(effect);
  plugIn->AskFromAudioThread();
  const float gain = plugIn->Gain();
  for (int c = 0; c < 2; ++c)
    for (VstInt32 i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * gain;
}

void SetParameter(AEffect* effect, VstInt32 index, float value) {
  if (index == 0) std::atomic_ref<float>(Of(effect)->gain).store(value);
}

float GetParameter(AEffect* effect, VstInt32 index) { return index == 0 ? Of(effect)->Gain() : 0.0f; }

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
  auto* plugIn = new HostCallingPlugIn;
  plugIn->host = host;
  AEffect& effect = plugIn->effect;
  effect.magic = kEffectMagic;
  effect.dispatcher = &Dispatch;
  effect.setParameter = &SetParameter;
  effect.getParameter = &GetParameter;
  effect.processReplacing = &ProcessReplacing;
  effect.numParams = 1;
  effect.numInputs = 2;
  effect.numOutputs = 2;
  effect.flags = effFlagsCanReplacing;
  effect.object = plugIn;
  effect.uniqueID = CCONST('H', 'c', 'P', 'i');
  effect.version = 1;
  plugIn->note.type = kVstMidiType;
  plugIn->note.byteSize = sizeof plugIn->note;
  plugIn->note.midiData[0] = static_cast<char>(0x90);
  plugIn->note.midiData[1] = 60;
  plugIn->note.midiData[2] = 100;
  plugIn->sent.numEvents = 1;
  plugIn->sent.events[0] = reinterpret_cast<VstEvent*>(&plugIn->note);
  return &effect;
}
