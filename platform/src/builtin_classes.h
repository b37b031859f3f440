#pragma once
// Classes this layer serves itself, without a registry entry.
#include "win/com.h"

namespace win::detail {

HRESULT CreateShellLink(IUnknown* outer, const IID& iid, void** object);

}  // namespace win::detail
