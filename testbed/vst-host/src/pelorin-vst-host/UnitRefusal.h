#pragma once
// What a streaming plug-in heard from its unit instead of audio: the unit answers a
// request at a block size or sample rate other than its own with an error, which the
// plug-in keeps as its two mismatch flags (the lights of its editor). The plug-in lights
// the block-size one itself for blocks larger than it can stream at all: that limit is
// its own, not the unit's, and is named so.
#include <optional>
#include <string>

#include "VstHost.h"

namespace vsthost {

// The refusal in one line, naming the host's values (the unit does not send its own) and
// what to change: with `inputFile`, the rate is the file's, so the advice is about the
// file. `unit` 0: only the plug-in's own limit is told. None when the plug-in is not a
// streaming one or its unit took the blocks.
std::optional<std::string> UnitRefusal(VstHost& host, std::uint32_t unit, const std::string& inputFile);

}  // namespace vsthost
