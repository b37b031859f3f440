#pragma once
// The older plug-in model's door to the host: objects register with their kind when built,
// unregister when destroyed and describe their contents as descriptor words. The service is
// asked of the host callback (selector 14's) on first use; a host that refuses it is not
// asked again, and until there is a callback every call answers 0 and does nothing.
#include <cstdint>

#include "host_abi.h"

namespace plugin_kind {
inline constexpr std::int32_t kGroup = 1;
inline constexpr std::int32_t kType = 2;
inline constexpr std::int32_t kPlugIn = 3;
inline constexpr std::int32_t kInput = 4;
inline constexpr std::int32_t kOutput = 5;
inline constexpr std::int32_t kControl = 6;
inline constexpr std::int32_t kWorker = 7;
inline constexpr std::int32_t kData = 8;
}  // namespace plugin_kind

// Each answers the service's result, or 0 when there is no service.
std::int32_t RegisterWithHost(void* object, std::int32_t kind);
std::int32_t UnregisterFromHost(void* object);
std::int32_t DescribeToHost(void* object, SPlugInDescriptor* descriptor);
