// Stands in for the adapter template in the tests: the seven placeholder fields as
// named arrays in read-only data, each whole in the file, and an export that reads them
// at run time so a patched copy shows its values.
#include <cstring>

// Named arrays, never merged as literals may be, kept though nothing names them from outside.
#define FIELD __attribute__((used))

extern const char kTemplateVendor[56];
extern const char kTemplateName[54];
extern const char kTemplatePath[180];
extern const char kTemplateType[54];
extern const char kTemplateOutputs[33];
extern const char kTemplateId[31];
extern const char kTemplateConfig[35];

FIELD const char kTemplateVendor[56] = "PLUGIN_VENDOR_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
FIELD const char kTemplateName[54] = "PLUGIN_NAME_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
FIELD const char kTemplatePath[180] =
    "PLUGIN_PATH_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_"
    "PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
FIELD const char kTemplateType[54] = "PLUGIN_TYPE_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
FIELD const char kTemplateOutputs[33] = "NUM_OUTPUTS:PADDED_PADDED_PADDED";
FIELD const char kTemplateId[31] = "PLUGIN_ID:PADDED_PADDED_PADDED";
FIELD const char kTemplateConfig[35] = "OUTPUT_CONFIG:PADDED_PADDED_PADDED";

namespace {

// Hides the arrays' contents from the compiler, so nothing is folded at build time.
const char* Opaque(const char* field) {
  asm volatile("" : "+r"(field));
  return field;
}

}  // namespace

// Field 0..6 in the order above, read from the loaded image.
extern "C" __attribute__((visibility("default"))) const char* TestTemplateField(int index) {
  static const char* const kFields[] = {kTemplateVendor,  kTemplateName, kTemplatePath,  kTemplateType,
                                        kTemplateOutputs, kTemplateId,   kTemplateConfig};
  if (index < 0 || index >= 7) return nullptr;
  return Opaque(kFields[index]);
}
