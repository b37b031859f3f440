#pragma once
// What the library's effect test plug-in offers its host: one manufacturer and product,
// three RTAS layouts with their AudioSuite siblings, and per instance four controls (gain,
// frequency with unit and prefixes, mode, master bypass), the controls state, one extra
// chunk, an input and an output meter and one stereo aux output stem. Each instance
// describes its audio side to the host through an adaptor plug-in and renders, through the
// library's default render routines, every connected input times the gain onto the output
// of the same place.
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
// A type id the plug-in does not offer.
inline constexpr std::uint32_t kUnknownType = FourCC("none");

// Control indexes of every instance.
enum EffectControl : std::int32_t { kGainControl = 1, kFrequencyControl, kModeControl, kBypassControl };

// The extra chunk: eight bytes of its own after the header.
inline constexpr std::uint32_t kExtraChunk = FourCC("extr");
inline constexpr std::int32_t kExtraChunkData = 8;
// Custom string key 5 answers this text.
inline constexpr const char* kEffectCustomText = "Fixture text";

// Meters of every instance, 1-based: the input meter, then the output meter.
inline constexpr EMeterType kEffectInputMeter = 1;
inline constexpr EMeterType kEffectOutputMeter = 2;
inline constexpr std::int32_t kEffectMeters = 2;
// The aux output stem of every instance: stereo, from host channel 3.
inline constexpr std::int32_t kEffectStemFirstChannel = 3;
inline constexpr const char* kEffectStemName = "Out 3+4";

// What the plug-in tells its host about its group and last set-up record, and how often an
// instance was asked for meter levels (export EffectPluginState).
struct EffectPluginStateRecord {
  std::int32_t groupExists;
  std::int32_t processes;
  SAdaptorSpecRecord lastSetUp;
  std::int32_t meterReads;
};
using EffectPluginStateProc = void (*)(EffectPluginStateRecord* state);

// Sets the levels and clip bytes (kEffectMeters each) every instance's meters show from now
// on (export EffectPluginSetMeterLevels).
using EffectPluginSetMeterLevelsProc = void (*)(const std::int32_t* levels, const std::uint8_t* clips);
// An instance's own read of its meters, as its view would make it; answers -7125 or -7126
// when there is no such type or instance (export EffectPluginReadMeters).
using EffectPluginReadMetersProc = std::int32_t (*)(std::uint32_t type, std::int32_t index, std::int32_t* levels,
                                                    std::uint8_t* clips);
