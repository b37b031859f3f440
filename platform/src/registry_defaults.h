#pragma once
// Values the registry answers while nothing is stored under their name: what a Windows
// installation would hold, taken from the Linux conventions. A stored value always wins.
//   HKEY_LOCAL_MACHINE\Software\VST "VSTPluginsPath": the VST plug-in folders, from
//   $VST_PATH when set, else ~/.vst, /usr/lib/vst, /usr/local/lib/vst and the lxvst
//   folders beside them; only those that exist, ':'-separated. None: no value.
#include <string>
#include <string_view>

#include "registry_store.h"

namespace win::regdefaults {

// Fills `out` (a REG_SZ without NUL) when `keyDir` and `name` have a built-in value.
bool BuiltInValue(const std::string& keyDir, std::string_view name, regstore::StoredValue& out);

}  // namespace win::regdefaults
