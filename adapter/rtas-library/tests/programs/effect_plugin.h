#pragma once
// What the library's effect test plug-in offers its host: one manufacturer and product,
// three RTAS layouts with their AudioSuite siblings, and per instance four controls (gain,
// frequency with unit and prefixes, mode, master bypass), the controls state and one extra
// chunk.
#include <cstdint>

#include "host_abi.h"

inline constexpr std::uint32_t kEffectManufacturerID = FourCC("Velm");
inline constexpr std::uint32_t kEffectProductID = FourCC("Fxef");
inline constexpr std::int32_t kEffectProductNumber = 1;
// The base name of every instance's settings.
inline constexpr const char* kEffectBaseName = "Plug-Ins/Velmar/Fixture/1";

// RTAS types: stereo (with a side input), mono, mono to stereo (announcing aux outputs);
// AudioSuite siblings.
inline constexpr std::uint32_t kStereoType = FourCC("Fx2s");
inline constexpr std::uint32_t kMonoType = FourCC("Fx1m");
inline constexpr std::uint32_t kMonoToStereoType = FourCC("Fx12");
inline constexpr std::uint32_t kSuiteStereoType = FourCC("As2s");
inline constexpr std::uint32_t kSuiteMonoType = FourCC("As1m");
inline constexpr std::uint32_t kSuiteMonoToStereoType = FourCC("As12");

// Control indexes of every instance.
enum EffectControl : std::int32_t { kGainControl = 1, kFrequencyControl, kModeControl, kBypassControl };

// The extra chunk: eight bytes of its own after the header.
inline constexpr std::uint32_t kExtraChunk = FourCC("extr");
inline constexpr std::int32_t kExtraChunkData = 8;
// Custom string key 5 answers this text.
inline constexpr const char* kEffectCustomText = "Fixture text";

// What the plug-in tells its host about its group and last set-up record (export
// EffectPluginState).
struct EffectPluginStateRecord {
  std::int32_t groupExists;
  std::int32_t processes;
  SAdaptorSpecRecord lastSetUp;
};
using EffectPluginStateProc = void (*)(EffectPluginStateRecord* state);
