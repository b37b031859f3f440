/*
 * Refuses the buffer calls with model_error::kBadPort; pointers passed in are neither read nor
 * written.
 */
#include "CDefaultPlugInPort.h"

std::int32_t CDefaultPlugInPort::SetBuffer(void*) { return model_error::kBadPort; }
std::int32_t CDefaultPlugInPort::ClearBuffer() { return model_error::kBadPort; }
std::int32_t CDefaultPlugInPort::GetBufferInfo(std::int32_t*, std::int32_t*) { return model_error::kBadPort; }
