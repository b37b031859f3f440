// The library's effect test plug-in: an effect group on the library with RTAS and
// AudioSuite types and an effect process with controls of every kind and chunks, exported
// as an RTAS plug-in so that the testbed host drives it through its entry points.
#include <cstring>

#include "CEffectGroup.h"
#include "CEffectProcess.h"
#include "CEffectType.h"
#include "CPluginControl_Discrete.h"
#include "CPluginControl_Linear.h"
#include "CPluginControl_OnOff.h"
#include "effect_plugin.h"
#include "plugin_entries.h"

namespace {

constexpr std::int32_t kCustomTextKey = 5;
constexpr std::int32_t kEffectCategory = 4096;
// Exactly eight characters with no terminating zero, so it must be copied by size and not handled
// as a C string.
constexpr char kExtraContent[kExtraChunkData] = {'F', 'I', 'X', 'T', 'U', 'R', 'E', '!'};

constexpr SUnitPrefix kFrequencyPrefixes[] = {{"", 1.0}, {"k", 1000.0}};

// A frequency in hertz, shown with a kilo prefix from 1000 on.
class FrequencyControl : public CPluginControl_Linear {
 public:
  // The continuous control is a virtual base, so this most derived class has to construct it
  // itself, and the arguments the linear control would pass to it are ignored. Both lists must
  // therefore agree on id, name, range, default and prefixes. The linear one takes one more
  // number, the 1.0 before the default of 1000.0.
  FrequencyControl()
      : CPluginControl_Continuous(FourCC("freq"), "Frequency\nFreq", 20.0, 20000.0, 1000.0, 0,
                                  std::begin(kFrequencyPrefixes), std::end(kFrequencyPrefixes)),
        CPluginControl_Linear(FourCC("freq"), "Frequency\nFreq", 20.0, 20000.0, 1.0, 1000.0, 0,
                              std::begin(kFrequencyPrefixes), std::end(kFrequencyPrefixes)) {
    SetUnit("Hz");
  }
};

// One record for all instances: each set-up overwrites the one before.
SAdaptorSpecRecord g_lastSetUp{};

class EffectProcess final : public CEffectProcess {
 public:
  // The controls are added in the order of EffectControl: gain 1, frequency 2, mode 3, bypass 4.
  // The master bypass is named by that number, so a control put in between needs the enum changed
  // with it.
  EffectProcess() {
    AddControl(new CPluginControl_Linear(FourCC("gain"), "Gain", 0.0, 1.0, 0.01, 0.5, 0, nullptr, nullptr));
    AddControl(new FrequencyControl);
    AddControl(new CPluginControl_Discrete(FourCC("mode"), "Mode", -12, 12, 0, 0));
    AddControl(new CPluginControl_OnOff(FourCC("byps"), "Master Bypass\nBypass\nByp", 0, 0, nullptr, nullptr));
    SetMasterBypassControl(kBypassControl);
    // The size registered here is the content alone, 8 bytes; GetChunk and SetChunk count the
    // header on top.
    RegisterChunk(kExtraChunk, "Extra State", kExtraChunkData);
    AddCustomString(kCustomTextKey, kEffectCustomText);
    std::memcpy(m_extra, kExtraContent, sizeof m_extra);
  }

  // The render path is not part of this plug-in: the set-up record is kept for the host.
  std::int32_t CreateAdaptorPlugIn(const SAdaptorSpecRecord& record) override {
    g_lastSetUp = record;
    return 0;
  }
  // Other chunk ids, and a null chunk, go to the base class, which also handles the controls
  // state.
  std::int32_t GetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) override {
    if (chunkID != kExtraChunk || !chunk) return CEffectProcess::GetChunk(chunkID, chunk);
    chunk->size = static_cast<std::int32_t>(kChunkHeaderSize) + kExtraChunkData;
    std::memcpy(chunk->data, m_extra, sizeof m_extra);
    return 0;
  }
  // Only the exact size, header plus 8 bytes, is accepted. Any other size is refused before the
  // copy, so the stored content stays as it was.
  std::int32_t SetChunk(std::uint32_t chunkID, SFicPlugInChunk* chunk) override {
    if (chunkID != kExtraChunk || !chunk) return CEffectProcess::SetChunk(chunkID, chunk);
    if (chunk->size != static_cast<std::int32_t>(kChunkHeaderSize) + kExtraChunkData) return host_error::kGeneric;
    std::memcpy(m_extra, chunk->data, sizeof m_extra);
    return 0;
  }

 private:
  char m_extra[kExtraChunkData];
};

// Has the signature SetProcessFactory expects; the type passed in is not needed.
CProcess* MakeEffectProcess(CEffectType*) { return new EffectProcess; }

class EffectGroup final : public CEffectGroup {
 public:
  EffectGroup() {
    SetManufacturerName("Velmar\nVlmr", kEffectManufacturerID);
    SetProductName("Fixture\nFxtr", kEffectProductNumber);
  }

  void CreateEffectTypes() override {
    // One row describes an RTAS type and its AudioSuite sibling, which share formats and name.
    // Input and output are stem formats, 0 for mono and 1 for stereo.
    struct Layout {
      std::uint32_t rtas;
      std::uint32_t suite;
      std::int32_t input;
      std::int32_t output;
      const char* name;
    };
    static constexpr Layout kLayouts[] = {
        {kStereoType, kSuiteStereoType, 1, 1, "Fixture Stereo\nStereo"},
        {kMonoType, kSuiteMonoType, 0, 0, "Fixture Mono\nMono"},
        {kMonoToStereoType, kSuiteMonoToStereoType, 0, 1, "Fixture Mono/Stereo\nMono/St"},
    };
    // Two passes, so that the three RTAS types are added before the AudioSuite ones. Of all six,
    // only the stereo RTAS type gets the side input.
    for (const Layout& layout : kLayouts) {
      AddProcessType(Configure(new CEffectTypeRTAS(layout.rtas, kEffectProductID, kEffectCategory), layout.input,
                               layout.output, layout.name, layout.rtas == kStereoType));
    }
    for (const Layout& layout : kLayouts) {
      AddProcessType(Configure(new CEffectTypeAS(layout.suite, kEffectProductID, kEffectCategory), layout.input,
                               layout.output, layout.name, false));
    }
  }

 private:
  // Returns the type it was given, so that the calls above can create, configure and add it in one
  // expression.
  static CEffectType* Configure(CEffectType* type, std::int32_t input, std::int32_t output, const char* name,
                                bool sideInput) {
    type->SetName(name);
    type->SetGeneralGestaltValue(6);
    for (std::int32_t selector : {8, 48, 30, 7}) type->AddGestalt(selector);
    if (sideInput) type->AddGestalt(5);
    // The mono-to-stereo layouts announce aux outputs.
    if (input != output) type->AddGestalt(41);
    type->DefineStemFormats(input, output, 0);
    // Every layout shares this factory, so the processes differ only by their type.
    type->SetProcessFactory(&MakeEffectProcess);
    return type;
  }
};

using Entries = PlugInEntries<EffectGroup>;

// Runs when the library is loaded, before the host can call an entry point. Without the engine
// module it does nothing.
__attribute__((constructor)) void RegisterWithEngine() { Entries::RegisterWithEngine(); }

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t NewPlugIn() { return Entries::Open(); }

// Any argument but 73 answers -1 and leaves the open count alone.
extern "C" __attribute__((visibility("default"))) std::int32_t WinPlugInOpen(std::int32_t argument) {
  return Entries::WindowsOpen(argument);
}

// Balances one open. The group is deleted with the last one, and a close without an open answers
// 0.
extern "C" __attribute__((visibility("default"))) std::int32_t WinPlugInClose() { return Entries::Close(); }

extern "C" __attribute__((visibility("default"))) void EffectPluginState(EffectPluginStateRecord* state) {
  if (!state) return;
  *state = {};
  // Null before the first open and after the last close; the process count then stays at the 0 set
  // above.
  EffectGroup* group = Entries::GroupObject();
  state->groupExists = group != nullptr;
  // Copied even without a group, since the record lives outside it and survives the last close.
  state->lastSetUp = g_lastSetUp;
  if (group) state->processes = group->GetLiveProcessCount();
}
