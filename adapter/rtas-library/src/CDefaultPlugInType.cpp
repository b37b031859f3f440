/*
 * Refuses to add or remove plug-ins; AddPlugIn leaves its output unwritten.
 */
#include "CDefaultPlugInType.h"

#include "PlugInModelError.h"

std::int32_t CDefaultPlugInType::AddPlugIn(std::int32_t*) { return model_error::kNotHandled; }
std::int32_t CDefaultPlugInType::RemovePlugIn(std::int32_t) { return model_error::kNotHandled; }
