/*
 * Answers questions about the configured copy by fetching a template field and passing it to the
 * shared placeholder rules. Two of the readers also alert the user when a value is missing, then
 * carry on with a fallback.
 */
#include "PlaceholderReaders.h"

#include "host_abi.h"
#include "PlaceholderConfig.h"
#include "ShowAlert.h"
#include "TemplateFields.h"

bool IsInstrumentType() { return placeholder::IsInstrumentKind(GetTemplateField(TemplateField::kType)); }

bool IsSynthesizerType() { return placeholder::IsSynthesizerCategory(GetTemplateField(TemplateField::kType)); }

int GetConfiguredOutputs() {
  bool hadColon = false;
  int outputs = placeholder::OutputCount(GetTemplateField(TemplateField::kNumOutputs), &hadColon);
  // Only a missing colon is reported; the count returned is whatever the shared rule gave.
  if (!hadColon) ShowAlert("Couldn't determine number of outputs!");
  return outputs;
}

bool IsLayoutAllowed(int inputs, int outputs) {
  return placeholder::IsLayoutAllowed(GetTemplateField(TemplateField::kOutputConfig), inputs, outputs);
}

std::uint32_t GetPlugInId(std::int32_t kind) {
  // Checked before the kind, so even the fixed identifiers are refused while the copy has no id of
  // its own.
  std::int32_t configured = placeholder::PluginId(GetTemplateField(TemplateField::kPluginId));
  if (configured == 0) {
    ShowAlert("Couldn't determine 4CC ID!");
    return 0;
  }
  switch (static_cast<PlugInIdKind>(kind)) {
    case PlugInIdKind::kManufacturer:
      return FourCC("wTSV");
    case PlugInIdKind::kProduct:
    case PlugInIdKind::kStereoType:
      return static_cast<std::uint32_t>(configured);
    case PlugInIdKind::kMonoType:
      return FourCC("!!!0");
    case PlugInIdKind::kMonoStereoType:
      return FourCC("!!!1");
  }
  // Reached only by a kind outside the enum, as every listed case returns.
  ShowAlert("Bad ID request");
  return 0;
}
