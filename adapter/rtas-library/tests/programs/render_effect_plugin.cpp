// The library's render test plug-in: an effect group with real-time types whose processes
// apply a gain in RenderAudio, exported as an RTAS plug-in so that the testbed host renders
// it on its audio thread. The host learns each instance's worker (the library's render
// callback and its render record) from the adaptor's descriptions, as any RTAS host does.
#include <atomic>
#include <stdexcept>

#include <algorithm>

#include "CEffectGroup.h"
#include "CEffectProcessAS.h"
#include "CEffectProcessRTAS.h"
#include "CEffectType.h"
#include "CPluginControl_Linear.h"
#include "CPluginControl_OnOff.h"
#include "plugin_entries.h"
#include "render_effect_plugin.h"

namespace {

// Both processes below number their controls by the order of their AddControl calls, so gain must
// stay first and bypass second to match RenderControl.
constexpr std::int32_t kEffectCategory = 4096;
constexpr std::int32_t kSideInputGestalt = 5;
constexpr std::int32_t kHostBlockSizeGestalt = 48;

// The control side and the render side meet only in two atomics: ApplyControlToAlgorithm and
// SetThrow store, RenderAudio loads. One class serves the stereo and the mono type, because
// RenderAudio asks for the channel count and the side input on each call.
class GainProcess final : public CEffectProcessRTAS {
 public:
  GainProcess() {
    AddControl(
        new CPluginControl_Linear(FourCC("gain"), "Gain", 0.0, 4.0, 0.5, kRenderDefaultGain, 0, nullptr, nullptr));
    AddControl(new CPluginControl_OnOff(FourCC("byps"), "Master Bypass\nBypass", 0, 0, nullptr, nullptr));
    SetMasterBypassControl(kRenderBypassControl);
  }

  // Inputs and outputs are indexed by the same channel number, so a type using this process needs
  // at least as many main inputs as outputs.
  void RenderAudio(float** inputs, float** outputs, std::int32_t samples) override {
    // The check comes before any sample is written, so a throwing render leaves the output buffers
    // untouched.
    if (m_throw.load(std::memory_order_relaxed)) throw std::runtime_error("render fails");
    const std::int32_t channels = GetNumOutputs();
    // Bypass copies the main inputs alone: neither the gain nor the side chain reaches the output.
    if (IsBypassed()) {
      for (std::int32_t c = 0; c < channels; ++c)
        for (std::int32_t i = 0; i < samples; ++i) outputs[c][i] = inputs[c][i];
      return;
    }
    // Loading once gives the whole block a single gain, even if a control change arrives while it
    // is rendered.
    const float gain = m_gain.load(std::memory_order_relaxed);
    // The side chain, when the type has one, follows the main inputs.
    const float* side = GetSideInputIndex() > 0 ? inputs[GetNumInputs()] : nullptr;
    // The one side channel is added to each main channel before the gain: an input of 0.25 with
    // 0.5 on the side chain and gain 2 gives 1.5.
    for (std::int32_t c = 0; c < channels; ++c)
      for (std::int32_t i = 0; i < samples; ++i) outputs[c][i] = (inputs[c][i] + (side ? side[i] : 0.0f)) * gain;
  }

  void ApplyControlToAlgorithm(std::int32_t control) override {
    // Bypass needs no copy here, since RenderAudio asks IsBypassed itself.
    if (control != kRenderGainControl) return;
    // The cast is needed for the continuous value; if it fails, the last stored gain stays in
    // force.
    auto* gain = dynamic_cast<CPluginControl_Continuous*>(GetControl(kRenderGainControl));
    if (gain) m_gain.store(static_cast<float>(gain->GetContinuousValue()), std::memory_order_relaxed);
  }

  void SetThrow(bool on) { m_throw.store(on, std::memory_order_relaxed); }

 private:
  // Starts at the control's own default, so a render before the first ApplyControlToAlgorithm
  // already uses the right gain.
  std::atomic<float> m_gain{kRenderDefaultGain};
  std::atomic<bool> m_throw{false};
};

CProcess* MakeGainProcess(CEffectType*) { return new GainProcess; }

// The offline form: each render step processes the next samples of the range its host
// connections name, from the input's buffer into the output's.
class SuiteGainProcess final : public CEffectProcessAS {
 public:
  SuiteGainProcess() {
    AddControl(
        new CPluginControl_Linear(FourCC("gain"), "Gain", 0.0, 4.0, 0.5, kRenderDefaultGain, 0, nullptr, nullptr));
    AddControl(new CPluginControl_OnOff(FourCC("byps"), "Master Bypass\nBypass", 0, 0, nullptr, nullptr));
    SetMasterBypassControl(kRenderBypassControl);
  }

  // Returns the number of samples processed, and 0 once the range is used up or a connection or
  // buffer is missing. A range of 2500 samples takes steps of 1000, 1000 and 500, and the next
  // call returns 0.
  std::int32_t RenderStep(bool bypassed) override {
    const auto* in = reinterpret_cast<const SConnectionRecord*>(GetInputConnection(0));
    const auto* out = reinterpret_cast<const SConnectionRecord*>(GetOutputConnection(0));
    if (!in || !out || !in->buffer || !out->buffer) return 0;
    // The output carries the range the host copied onto it (routine 101).
    const std::int32_t start = out->settingA;
    const std::int32_t length = out->settingB;
    // The lower bound turns an empty or negative remainder into a step of no samples.
    const std::int32_t count = std::clamp(length - m_done, 0, kSuiteStepSamples);
    // A bypassed step still copies its samples and advances m_done, only at unity gain.
    const float gain = bypassed ? 1.0f : kRenderDefaultGain;
    // Start is a position in the buffers, not an offset into the range, so both buffers are
    // indexed by the same absolute sample number.
    for (std::int32_t i = start + m_done, end = i + count; i < end; ++i) out->buffer[i] = in->buffer[i] * gain;
    m_done += count;
    return count;
  }

 private:
  // Samples of the range already processed, kept between calls because one step may cover only
  // part of it.
  std::int32_t m_done = 0;
};

CProcess* MakeSuiteGainProcess(CEffectType*) { return new SuiteGainProcess; }

class RenderGroup final : public CEffectGroup {
 public:
  RenderGroup() {
    SetManufacturerName("Velmar\nVlmr", kRenderManufacturerID);
    SetProductName("Render Fixture\nRender", 1);
  }
  void CreateEffectTypes() override {
    auto* stereo = new CEffectTypeRTAS(kRenderStereoType, kRenderProductID, kEffectCategory);
    stereo->SetName("Render Fixture Stereo\nStereo");
    stereo->DefineStemFormats(1, 1, 0);
    stereo->AddGestalt(kSideInputGestalt);
    stereo->AddGestalt(kHostBlockSizeGestalt);
    stereo->SetProcessFactory(&MakeGainProcess);
    AddProcessType(stereo);
    auto* mono = new CEffectTypeRTAS(kRenderMonoType, kRenderProductID, kEffectCategory);
    mono->SetName("Render Fixture Mono\nMono");
    mono->DefineStemFormats(0, 0, 0);
    mono->SetProcessFactory(&MakeGainProcess);
    AddProcessType(mono);
    auto* suite = new CEffectTypeAS(kRenderSuiteType, kRenderProductID, kEffectCategory);
    suite->SetName("Render Fixture Offline\nOffline");
    suite->DefineStemFormats(0, 0, 0);
    suite->SetProcessFactory(&MakeSuiteGainProcess);
    AddProcessType(suite);
  }
};

using Entries = PlugInEntries<RenderGroup>;

__attribute__((constructor)) void RegisterWithEngine() { Entries::RegisterWithEngine(); }

// Gives null when the group, the type or the instance is not found, and also for an offline
// instance, which the cast rejects.
GainProcess* Find(std::uint32_t type, std::int32_t index) {
  RenderGroup* group = Entries::GroupObject();
  CProcessType* found = group ? group->FindType(type) : nullptr;
  return found ? dynamic_cast<GainProcess*>(found->FindProcessByIndex(index)) : nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t NewPlugIn() { return Entries::Open(); }

extern "C" __attribute__((visibility("default"))) std::int32_t WinPlugInOpen(std::int32_t argument) {
  return Entries::WindowsOpen(argument);
}

extern "C" __attribute__((visibility("default"))) std::int32_t WinPlugInClose() { return Entries::Close(); }

// Answers -1 when no real-time instance matches. The setting lasts: every later unbypassed or
// bypassed render of that instance throws until this is called again with zero.
extern "C" __attribute__((visibility("default"))) std::int32_t RenderPluginThrow(std::uint32_t type, std::int32_t index,
                                                                                 std::int32_t on) {
  GainProcess* process = Find(type, index);
  if (!process) return -1;
  process->SetThrow(on != 0);
  return 0;
}
