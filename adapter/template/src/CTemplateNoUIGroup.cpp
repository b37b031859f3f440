/*
 * Describes the plug-in to an RTAS host: a group named from the copy's configured fields, holding
 * one effect type per permitted channel layout. The constructor sets the group's identity;
 * CreateEffectTypes then walks a fixed table of mono and stereo layouts, skips those the
 * configuration rules out and registers a type for each of the others. Every type carries a
 * factory, through which a process with that layout's channel counts is made.
 */
#include "CTemplateNoUIGroup.h"

#include <cstdint>

#include "CEffectType.h"
#include "CTemplateNoUIProcessRTAS.h"
#include "PlaceholderReaders.h"
#include "TemplateFields.h"

namespace {

constexpr std::int32_t kGroupGestalt = 14;
// The group's product number; the configured id goes to the effect types.
constexpr std::int32_t kProductNumber = 1;
constexpr std::int32_t kInstrumentCategory = 2048;
constexpr std::int32_t kWrappedPlugInCategory = 4096;
constexpr std::int32_t kGeneralGestaltValue = 6;
constexpr std::int32_t kTypeGestalts[] = {8, 48, 30, 7};
constexpr std::int32_t kExtraMetersGestalt = 41;
constexpr std::int32_t kMonoFormat = 0;
constexpr std::int32_t kStereoFormat = 1;

// The factory is a plain function pointer that cannot carry the channel counts, so each layout
// gets its own instance with the counts compiled in.
template <int Inputs, int Outputs>
CProcess* MakeProcess(CEffectType*) {
  return new CTemplateNoUIProcessRTAS(Inputs, Outputs);
}

// One row ties the channel counts to the id kind, stem formats and factory; they must agree, as
// nothing checks them against each other.
struct Layout {
  int inputs;
  int outputs;
  PlugInIdKind typeId;
  std::int32_t inputFormat;
  std::int32_t outputFormat;
  EffectProcessFactory factory;
};

// The order the host lists the types in.
constexpr Layout kLayouts[] = {
    {2, 2, PlugInIdKind::kStereoType, kStereoFormat, kStereoFormat, &MakeProcess<2, 2>},
    {1, 1, PlugInIdKind::kMonoType, kMonoFormat, kMonoFormat, &MakeProcess<1, 1>},
    {1, 2, PlugInIdKind::kMonoStereoType, kMonoFormat, kStereoFormat, &MakeProcess<1, 2>},
};

std::uint32_t Id(PlugInIdKind kind) { return GetPlugInId(static_cast<std::int32_t>(kind)); }

}  // namespace

CTemplateNoUIGroup::CTemplateNoUIGroup() {
  SetManufacturerName(GetTemplateField(TemplateField::kVendor), Id(PlugInIdKind::kManufacturer));
  SetProductName(GetTemplateField(TemplateField::kName), kProductNumber);
  AddSupportedGestalt(kGroupGestalt);
}

CTemplateNoUIGroup::~CTemplateNoUIGroup() = default;

void CTemplateNoUIGroup::Initialize() { CEffectGroup::Initialize(); }

void CTemplateNoUIGroup::CreateEffectTypes() {
  // Each reading reports its own missing id.
  const std::uint32_t monoId = Id(PlugInIdKind::kMonoType);
  const std::uint32_t monoStereoId = Id(PlugInIdKind::kMonoStereoType);
  const std::uint32_t stereoId = Id(PlugInIdKind::kStereoType);
  const std::uint32_t productId = Id(PlugInIdKind::kProduct);
  const std::int32_t category = IsSynthesizerType() ? kInstrumentCategory : kWrappedPlugInCategory;
  // One flag for the whole group: with more than two configured outputs even the mono type gets
  // the extra gestalt.
  const bool extraMeters = GetConfiguredOutputs() > 2;

  for (const Layout& layout : kLayouts) {
    if (!IsLayoutAllowed(layout.inputs, layout.outputs)) continue;
    // The ids were read once before the loop, so a missing one is not reported again for each
    // layout.
    std::uint32_t typeId = layout.typeId == PlugInIdKind::kStereoType ? stereoId
                           : layout.typeId == PlugInIdKind::kMonoType ? monoId
                                                                      : monoStereoId;
    auto* type = new CEffectTypeRTAS(typeId, productId, category);
    type->SetName(GetTemplateField(TemplateField::kName));
    type->SetGeneralGestaltValue(kGeneralGestaltValue);
    for (std::int32_t selector : kTypeGestalts) type->AddGestalt(selector);
    if (extraMeters) type->AddGestalt(kExtraMetersGestalt);
    type->DefineStemFormats(layout.inputFormat, layout.outputFormat, 0);
    type->SetProcessFactory(layout.factory);
    // Added last, once name, gestalts, formats and factory are set.
    AddProcessType(type);
  }
}
