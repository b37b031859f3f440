#pragma once
// Routing destinations, MIDI targets and the mapping of the plug-in's parameters.
#include <cstdint>

#include "QuorvinBuild.h"

// 0-15 unit channels, then the two effect buses and the master.
inline constexpr int kRoutingFxBus1 = 16;
inline constexpr int kRoutingFxBus2 = 17;
inline constexpr int kRoutingMaster = 18;
inline constexpr int kRoutingEntireUnit = 19;
// What getRouting answers while no unit is ready.
inline constexpr int kRoutingNotReady = 20;
inline constexpr int kMaxMidiTarget = 4;

inline bool IsChannelRouting(int routing) { return routing >= 0 && routing <= 15; }

// The channel an AUDI datagram carries for a routing: the entire unit streams as the master.
inline int AudioChannelOf(int routing) { return routing < kRoutingEntireUnit ? routing : kRoutingMaster; }

// midiData[3] of an event sent to the unit: 255 for the entire unit, else the target in
// the top three bits and the destination (the master as 31) in the low five.
std::uint8_t RoutingByte(const QuorvinBuildTraits& build, int routing, int midiTarget);

// Parameter values and the settings they stand for.
int RoutingFromParameter(const QuorvinBuildTraits& build, float value);
int TargetFromParameter(const QuorvinBuildTraits& build, float value);
float ParameterFromRouting(const QuorvinBuildTraits& build, int routing);
float ParameterFromTarget(const QuorvinBuildTraits& build, int target);

// Display texts; null for a value that has none.
const char* RoutingText(int routing);
const char* TargetText(int target);
const char* AudioText(bool enabled);
