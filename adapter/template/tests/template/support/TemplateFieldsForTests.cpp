/*
 * Keeps the template fields in one process-wide array that starts as placeholder text. A value set
 * by one test stays until it is set again or all are reset.
 */
#include "TemplateFieldsForTests.h"

#include <array>

#include "PlaceholderConfig.h"

namespace {

// The order must match TemplateField's values, which index this array directly.
std::array<std::string, 7> Unpatched() {
  return {std::string(placeholder::kVendor),      std::string(placeholder::kName),
          std::string(placeholder::kPath),        std::string(placeholder::kType),
          std::string(placeholder::kNumOutputs),  std::string(placeholder::kPluginId),
          std::string(placeholder::kOutputConfig)};
}

std::array<std::string, 7>& Fields() {
  static std::array<std::string, 7> fields = Unpatched();
  return fields;
}

}  // namespace

// The pointer is good only until that field is next set or reset.
const char* GetTemplateField(TemplateField field) { return Fields()[static_cast<std::size_t>(field)].c_str(); }

void SetTemplateField(TemplateField field, const std::string& text) {
  Fields()[static_cast<std::size_t>(field)] = text;
}

void ResetTemplateFields() { Fields() = Unpatched(); }
