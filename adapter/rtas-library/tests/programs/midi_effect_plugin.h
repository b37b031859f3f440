#pragma once
// What the library's MIDI test plug-in offers its host: a MIDI group with one stereo RTAS
// type whose instances register as direct MIDI clients when the test asks, and publish the
// nodes a test adds. Its exports let a test drive what a plug-in's own code would.
#include <cstdint>

#include "host_abi.h"

inline constexpr std::uint32_t kMidiManufacturerID = FourCC("Velm");
inline constexpr std::uint32_t kMidiProductID = FourCC("Fxmi");
inline constexpr std::uint32_t kMidiEffectType = FourCC("Mi2s");

enum MidiTestNodeStyle : std::int32_t { kTestDirectNode, kTestRtasBufferedNode, kTestOtherBufferedNode };

struct MidiPluginStateRecord {
  std::int32_t registered;
  std::int32_t acceptedVersion;
  std::int32_t instanceNumber;
  std::int32_t nodes;
  // Every delivery a direct node received, "<node name>:<mode>;" in order.
  char deliveries[512];
};

// Each answers -1 for an unknown instance.
// RegisterMIDI of the instance; its answer.
using MidiPluginRegisterProc = std::int32_t (*)(std::uint32_t type, std::int32_t index);
// A new node of the style and kind (0 per channel, 1 all channels) under the base name,
// registered with the flags and enabled; the registration's answer.
using MidiPluginAddNodeProc = std::int32_t (*)(std::uint32_t type, std::int32_t index, std::int32_t style,
                                               std::int32_t kind, const char* name);
using MidiPluginStateProc = std::int32_t (*)(std::uint32_t type, std::int32_t index, MidiPluginStateRecord* state);
