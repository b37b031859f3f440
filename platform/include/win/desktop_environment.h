#pragma once
// The environment of a program the person starts from inside a host: the desktop's, as the
// host passed it on, without the loader's variables (LD_PRELOAD, LD_LIBRARY_PATH, LD_AUDIT
// and the rest of LD_*). A host sets those for its own libraries; in the person's program
// they would load whatever they name.
#include <string>
#include <string_view>
#include <vector>

#include "win/api.h"

namespace PELORIN_PLATFORM_API win {

// True for an entry "NAME=value" (or a bare name) the loader reads.
bool IsLoaderVariable(std::string_view entry);

// This process's environment, "NAME=value" each, less the loader's variables.
std::vector<std::string> DesktopEnvironment();

}  // namespace win
