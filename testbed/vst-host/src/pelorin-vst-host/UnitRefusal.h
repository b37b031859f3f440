#pragma once
// What a streaming plug-in heard from its unit instead of audio: the unit answers a
// request at a block size or sample rate other than its own with an error, which the
// plug-in keeps as its two mismatch flags (the lights of its editor).
#include <optional>
#include <string>

#include "VstHost.h"

namespace vsthost {

// The unit's refusal in one line, naming the host's values (the unit does not send its
// own); none when the plug-in is not a streaming one or its unit took the blocks.
std::optional<std::string> UnitRefusal(VstHost& host, std::uint32_t unit);

}  // namespace vsthost
