#pragma once
// An effect process with a continuous gain and frequency, a discrete mode and an on/off
// master bypass; it takes the set-up record of its RTAS type as its adaptor would. And an
// effect group whose types a test describes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CEffectGroup.h"
#include "CEffectProcess.h"
#include "CEffectType.h"
#include "CPluginControl_Discrete.h"
#include "CPluginControl_Linear.h"
#include "CPluginControl_OnOff.h"
#include "CProcessView.h"

class TestEffectProcess : public CEffectProcess {
 public:
  enum Controls { kGain = 1, kFrequency, kMode, kBypass };

  explicit TestEffectProcess(bool withControls = true) {
    if (!withControls) return;
    AddControl(new CPluginControl_Linear(FourCC("gain"), "Gain", 0.0, 1.0, 0.1, 0.5, 0, nullptr, nullptr));
    AddControl(new CPluginControl_Linear(FourCC("freq"), "Frequency", 20.0, 20000.0, 1.0, 1000.0, 0, nullptr, nullptr));
    AddControl(new CPluginControl_Discrete(FourCC("mode"), "Mode", -12, 12, 3, 0));
    AddControl(new CPluginControl_OnOff(FourCC("byps"), "Master Bypass", 0, 0, nullptr, nullptr));
    SetMasterBypassControl(kBypass);
  }

  std::int32_t adaptorAnswer = 0;
  std::vector<SAdaptorSpecRecord> records;
  std::vector<EventRecord*> requests;
  std::int32_t keyDowns = 0;
  bool prepared = false;

  std::int32_t CreateAdaptorPlugIn(const SAdaptorSpecRecord& record) override {
    records.push_back(record);
    return adaptorAnswer;
  }
  std::int32_t ProcessRequest(EventRecord* event) override {
    requests.push_back(event);
    return 0;
  }
  bool HandleKeyDown(EventRecord*) override {
    ++keyDowns;
    return true;
  }
  std::int32_t PrepareForRemoval() override {
    prepared = true;
    return 0;
  }
  using CProcess::SetView;

  // The control value of a mode step.
  std::int32_t ModeValue(std::int32_t step) const {
    return static_cast<CPluginControl_Discrete*>(GetControl(kMode))->FromInt(step);
  }
  // The value of a control as the control itself holds it.
  std::int32_t Value(std::int32_t control) const { return GetControl(control)->GetValue(); }
};

// Makes TestEffectProcesses.
inline CProcess* MakeTestEffectProcess(CEffectType*) { return new TestEffectProcess; }
inline CProcess* MakeBareEffectProcess(CEffectType*) { return new TestEffectProcess(false); }

class TestEffectGroup : public CEffectGroup {
 public:
  std::function<void(TestEffectGroup&)> createTypes;

  void CreateEffectTypes() override {
    if (createTypes) createTypes(*this);
  }
  // An RTAS or AudioSuite type of the test process with the given layout.
  template <class Type>
  Type* AddType(std::uint32_t typeID, std::int32_t inputFormat, std::int32_t outputFormat,
                std::uint32_t typeGroup = FourCC("grID")) {
    auto* type = new Type(typeID, FourCC("Prod"), 4096);
    type->DefineStemFormats(inputFormat, outputFormat, 0);
    type->SetTypeGroupID(typeGroup);
    type->SetProcessFactory(&MakeTestEffectProcess);
    AddProcessType(type);
    return type;
  }
};
