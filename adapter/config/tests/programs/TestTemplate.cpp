// Stands in for the adapter template in the configuration program's tests: the template's
// own placeholder fields (linked from its sources) and an export that reads them at run
// time, so a patched copy shows its values.
#include "TemplateFields.h"

// Field 0..6 in the order of TemplateField, read from the loaded image.
extern "C" __attribute__((visibility("default"))) const char* TestTemplateField(int index) {
  if (index < 0 || index > static_cast<int>(TemplateField::kOutputConfig)) return nullptr;
  return GetTemplateField(static_cast<TemplateField>(index));
}
