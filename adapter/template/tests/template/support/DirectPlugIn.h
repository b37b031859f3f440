#pragma once
// A VST plug-in called directly, as a plain host would: its own processReplacing, the
// reference every wrapped rendering is held to.
#include <string>

#include "CTemplateNoUIProcess.h"
#include "vst/vst24.h"
#include "win/module.h"

class DirectPlugIn {
 public:
  explicit DirectPlugIn(const std::string& path, float sampleRate = CTemplateNoUIProcess::kDefaultSampleRate)
      : sampleRate_(sampleRate) {
    module_ = win::LoadLibrary(path.c_str());
    // The published entry names, older first.
    win::FARPROC entry = nullptr;
    for (const char* name : {"main", "VSTPluginMain"})
      if (!entry && module_) entry = win::GetProcAddress(module_, name);
    auto main = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(entry);
    // As real hosts do, the rate and block size are answered while the plug-in is made.
    making_ = this;
    effect_ = main ? main(&Host) : nullptr;
    making_ = nullptr;
    if (!effect_) return;
    effect_->resvd1 = reinterpret_cast<VstIntPtr>(this);
    Dispatch(effOpen, 0, 0);
    effect_->dispatcher(effect_, effSetSampleRate, 0, 0, nullptr, sampleRate);
  }
  ~DirectPlugIn() {
    if (effect_) {
      if (started_) Dispatch(effMainsChanged, 0, 0);
      Dispatch(effClose, 0, 0);
    }
    if (module_) win::FreeLibrary(module_);
  }
  DirectPlugIn(const DirectPlugIn&) = delete;
  DirectPlugIn& operator=(const DirectPlugIn&) = delete;

  AEffect* Effect() const { return effect_; }
  void Start(int blockSize) {
    blockSize_ = blockSize;
    Dispatch(effSetBlockSize, 0, blockSize);
    Dispatch(effMainsChanged, 0, 1);
    started_ = true;
  }
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* pointer = nullptr) {
    return effect_->dispatcher(effect_, opcode, index, value, pointer, 0.0f);
  }
  // The names Tolvane reads to name a wrapper and its vendor.
  std::string EffectName() {
    char name[kVstMaxEffectNameLen + 1] = {};
    Dispatch(effGetEffectName, 0, 0, name);
    return name;
  }
  std::string Vendor() {
    char vendor[kVstMaxVendorStrLen + 1] = {};
    Dispatch(effGetVendorString, 0, 0, vendor);
    return vendor;
  }
  void Process(float** inputs, float** outputs, int frames) {
    effect_->processReplacing(effect_, inputs, outputs, frames);
  }

 private:
  static VstIntPtr Host(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    const DirectPlugIn* host = effect && effect->resvd1 ? reinterpret_cast<DirectPlugIn*>(effect->resvd1) : making_;
    switch (opcode) {
      case audioMasterVersion:
        return 2400;
      case audioMasterGetSampleRate:
        return host ? static_cast<VstIntPtr>(host->sampleRate_) : 0;
      case audioMasterGetBlockSize:
        return host ? host->blockSize_ : 0;
      default:
        return 0;
    }
  }
  static inline thread_local const DirectPlugIn* making_ = nullptr;
  float sampleRate_;
  // What the wrapper tells a plug-in until its host's size is known.
  int blockSize_ = 1024;
  win::HMODULE module_ = nullptr;
  AEffect* effect_ = nullptr;
  bool started_ = false;
};
