#pragma once
// The placeholder fields the configuration program patches into each copy of the template:
// every reader of the copy's configuration goes through here. The template module defines
// them as arrays in its read-only data; the tests link their own definition.
enum class TemplateField { kVendor, kName, kPath, kType, kNumOutputs, kPluginId, kOutputConfig };

// The field's whole text as this copy holds it, read from the loaded image.
const char* GetTemplateField(TemplateField field);
