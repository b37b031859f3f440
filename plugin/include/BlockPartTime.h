#pragma once
// The host's time information where one unit block of a split host block begins
// (UnitBlocks.h): the block's time moved on by the frames before the part, so that each
// unit block carries its own position, as a host block of that size would.
#include "vst/vst24.h"

VstTimeInfo TimeInfoAt(const VstTimeInfo& time, int frames);
