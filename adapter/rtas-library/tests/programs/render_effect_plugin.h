#pragma once
// What the library's render test plug-in offers its host: one effect whose instances apply
// a gain (out = (in + side chain) × gain, the input itself while bypassed): real-time in
// stereo with a side input and the host's block size and in mono with fixed blocks, and
// offline (AudioSuite) in mono over the range of samples the host's connection names (first
// setting: start, second: length).
#include <cstdint>

#include "host_abi.h"

inline constexpr std::uint32_t kRenderManufacturerID = FourCC("Velm");
inline constexpr std::uint32_t kRenderProductID = FourCC("Fxrn");
inline constexpr std::uint32_t kRenderStereoType = FourCC("Rn2s");  // side input 3, host block size
inline constexpr std::uint32_t kRenderMonoType = FourCC("Rn1m");    // 32 samples a block
// Offline: processes the range its input connection names, at most this many samples a step.
inline constexpr std::uint32_t kRenderSuiteType = FourCC("Rs1m");
inline constexpr std::int32_t kSuiteStepSamples = 1000;
// Control indexes of every instance.
enum RenderControl : std::int32_t { kRenderGainControl = 1, kRenderBypassControl };
// The gain an instance starts with; a power of two, so that every product is exact.
inline constexpr float kRenderDefaultGain = 2.0f;

// Makes the instance's render throw (non-zero) or not.
using RenderPluginThrowProc = std::int32_t (*)(std::uint32_t type, std::int32_t index, std::int32_t on);
