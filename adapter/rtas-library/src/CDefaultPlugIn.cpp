/*
 * Gives the input, output and broadcast calls of a plug-in a fallback that does nothing but return
 * model_error::kUnsupported. The arguments are unnamed because they are not read, and no state is
 * touched, so the calls can come in any order and repeat with the same answer.
 */
#include "CDefaultPlugIn.h"

#include "PlugInModelError.h"

std::int32_t CDefaultPlugIn::SetNumInputs(std::int32_t) { return model_error::kUnsupported; }
std::int32_t CDefaultPlugIn::SetNumOutputs(std::int32_t) { return model_error::kUnsupported; }
std::int32_t CDefaultPlugIn::OnBroadcast1(std::int32_t) { return model_error::kUnsupported; }
std::int32_t CDefaultPlugIn::OnBroadcast2(std::int32_t) { return model_error::kUnsupported; }
std::int32_t CDefaultPlugIn::OnBroadcast3(std::int32_t) { return model_error::kUnsupported; }
std::int32_t CDefaultPlugIn::OnBroadcast4(std::int32_t, std::int32_t) { return model_error::kUnsupported; }
std::int32_t CDefaultPlugIn::OnBroadcast5(std::uint8_t) { return model_error::kUnsupported; }
std::int32_t CDefaultPlugIn::OnBroadcast6(std::uint8_t) { return model_error::kUnsupported; }
std::int32_t CDefaultPlugIn::OnBroadcast7(std::uint8_t) { return model_error::kUnsupported; }
