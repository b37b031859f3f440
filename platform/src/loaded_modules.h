#pragma once
// Tells live loader handles from stale or foreign values before they are followed.

namespace win::detail {

bool IsLoadedModule(const void* handle);

}  // namespace win::detail
