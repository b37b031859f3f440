// The seven placeholder fields, each a named array standing whole in read-only data, so that
// the configuration program finds each one by its text and patches it in a copy of the file.
#include "TemplateFields.h"

// Kept though nothing names them from outside; hidden like every symbol of the module.
#define TEMPLATE_FIELD __attribute__((used))

extern const char kTemplateVendor[56];
extern const char kTemplateName[54];
extern const char kTemplatePath[180];
extern const char kTemplateType[54];
extern const char kTemplateOutputs[33];
extern const char kTemplateId[31];
extern const char kTemplateConfig[35];

TEMPLATE_FIELD const char kTemplateVendor[56] = "PLUGIN_VENDOR_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
TEMPLATE_FIELD const char kTemplateName[54] = "PLUGIN_NAME_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
TEMPLATE_FIELD const char kTemplatePath[180] =
    "PLUGIN_PATH_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_"
    "PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
TEMPLATE_FIELD const char kTemplateType[54] = "PLUGIN_TYPE_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
TEMPLATE_FIELD const char kTemplateOutputs[33] = "NUM_OUTPUTS:PADDED_PADDED_PADDED";
TEMPLATE_FIELD const char kTemplateId[31] = "PLUGIN_ID:PADDED_PADDED_PADDED";
TEMPLATE_FIELD const char kTemplateConfig[35] = "OUTPUT_CONFIG:PADDED_PADDED_PADDED";

namespace {

// The compiler knows the arrays' initial texts; reading through a pointer it cannot see
// through keeps it from folding a comparison or a length at build time, which would ignore
// the patched bytes.
const char* Opaque(const char* field) {
  asm volatile("" : "+r"(field));
  return field;
}

}  // namespace

const char* GetTemplateField(TemplateField field) {
  switch (field) {
    case TemplateField::kVendor:
      return Opaque(kTemplateVendor);
    case TemplateField::kName:
      return Opaque(kTemplateName);
    case TemplateField::kPath:
      return Opaque(kTemplatePath);
    case TemplateField::kType:
      return Opaque(kTemplateType);
    case TemplateField::kNumOutputs:
      return Opaque(kTemplateOutputs);
    case TemplateField::kPluginId:
      return Opaque(kTemplateId);
    case TemplateField::kOutputConfig:
      return Opaque(kTemplateConfig);
  }
  return Opaque(kTemplateName);
}
