#pragma once
// The placeholder fields as the in-process tests set them; every field starts as the
// unpatched placeholder text.
#include <string>

#include "TemplateFields.h"

void SetTemplateField(TemplateField field, const std::string& text);
void ResetTemplateFields();
