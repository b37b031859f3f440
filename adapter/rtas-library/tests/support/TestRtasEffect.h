#pragma once
// Real-time and offline effect processes for tests: a gain and an on/off master bypass;
// the real-time one renders input × gain (the output untouched while bypassed) and can be
// told to throw; both can add aux output stems.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "CAOSInfo.h"
#include "CEffectProcessAS.h"
#include "CEffectProcessRTAS.h"
#include "CEffectType.h"
#include "CPluginControl_Linear.h"
#include "CPluginControl_OnOff.h"
#include "LibraryUtilities.h"

// Controls of both processes.
enum TestRtasControl : std::int32_t { kTestGain = 1, kTestBypass };

template <class Base>
class TestStemsProcess : public Base {
 public:
  TestStemsProcess() {
    this->AddControl(new CPluginControl_Linear(FourCC("gain"), "Gain", 0.0, 4.0, 0.5, 1.0, 0, nullptr, nullptr));
    this->AddControl(new CPluginControl_OnOff(FourCC("byps"), "Master Bypass", 0, 0, nullptr, nullptr));
    this->SetMasterBypassControl(kTestBypass);
  }
  // An aux output stem of the format (1 is stereo) on connection indexes from `first` on.
  void AddStem(std::int32_t first, std::int32_t format = 1) {
    this->AddAuxOutputStem(new CAOSInfo(format, first, "Aux", first));
  }
};

class TestRtasProcess : public TestStemsProcess<CEffectProcessRTAS> {
 public:
  float gain = 2.0f;
  bool throwInRender = false;
  std::int32_t renders = 0;
  std::int32_t lastSamples = 0;
  // The buffers of the last block.
  float* lastInputs[kMaxRenderInputs] = {};
  float* lastOutputs[kMaxRenderOutputs] = {};
  std::vector<std::string> customText;  // answered for key 5 when set

  void RenderAudio(float** inputs, float** outputs, std::int32_t samples) override {
    ++renders;
    lastSamples = samples;
    std::copy(inputs, inputs + kMaxRenderInputs, lastInputs);
    std::copy(outputs, outputs + kMaxRenderOutputs, lastOutputs);
    if (throwInRender) throw std::runtime_error("render");
    if (IsBypassed()) return;
    for (std::int32_t i = 0; i < samples; ++i) outputs[0][i] = inputs[0][i] * gain;
  }
  void GetCustomText(char* text, std::size_t capacity) override {
    if (customText.empty()) return;
    CopyText(customText.front(), text, capacity);
  }
  static void CopyText(const std::string& from, char* text, std::size_t capacity) {
    std::size_t n = std::min(from.size(), capacity - 1);
    from.copy(text, n);
    text[n] = 0;
  }
};

class TestSuiteProcess : public TestStemsProcess<CEffectProcessAS> {
 public:
  std::int32_t stepAmount = 100;
  std::vector<bool> renderSteps;     // the bypassed flag of each render step
  std::vector<bool> auxiliarySteps;  // and of each auxiliary step
  bool withAuxiliary = false;
  bool initialized = false;
  const char* customText = nullptr;

  void OnInitialize() override { initialized = true; }
  std::int32_t RenderStep(bool bypassed) override {
    renderSteps.push_back(bypassed);
    return stepAmount;
  }
  std::int32_t AuxiliaryStep(bool bypassed) override {
    if (!withAuxiliary) return CEffectProcessAS::AuxiliaryStep(bypassed);
    auxiliarySteps.push_back(bypassed);
    return 7;
  }
  std::int32_t GetCustomText(char* text, std::size_t capacity) override {
    if (!customText) return CEffectProcessAS::GetCustomText(text, capacity);
    TestRtasProcess::CopyText(customText, text, capacity);
    return 0;
  }
};

inline CProcess* MakeTestRtasProcess(CEffectType*) { return new TestRtasProcess; }
inline CProcess* MakeTestSuiteProcess(CEffectType*) { return new TestSuiteProcess; }

// A type of the given kind and layout with its processes; released with the fixture.
template <class Type, class Process>
struct EffectTypeFixture {
  EffectTypeFixture(std::int32_t inputFormat, std::int32_t outputFormat, bool sideInput) {
    type.DefineStemFormats(inputFormat, outputFormat, 0);
    if (sideInput) type.AddGestalt(5);
    type.SetProcessFactory([](CEffectType*) -> CProcess* { return new Process; });
  }
  ~EffectTypeFixture() { type.ReleaseProcesses(); }
  Process* New() {
    std::int32_t index = 0;
    if (type.NewProcess(&index) != 0) return nullptr;
    return dynamic_cast<Process*>(type.FindProcessByIndex(index));
  }
  Type type{FourCC("test"), FourCC("Prod"), 4096};
};
