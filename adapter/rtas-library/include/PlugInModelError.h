#pragma once
// The older plug-in model reports failures by throwing bare 16-bit codes (-1 for a failed
// allocation); the routine barrier answers anything that is not a CDAEError with -7401.
#include <cstdint>

[[noreturn]] inline void ThrowModelError(std::int16_t code) { throw code; }

// The codes the older model answers the host with.
namespace model_error {
inline constexpr std::int32_t kNotInSet = -7001;
inline constexpr std::int32_t kUnsupported = -7026;
inline constexpr std::int32_t kNotHandled = -7055;
inline constexpr std::int32_t kBadPort = -7106;
inline constexpr std::int32_t kIdInUse = -7126;
inline constexpr std::int32_t kInputsFixed = -7152;
inline constexpr std::int32_t kOutputsFixed = -7153;
inline constexpr std::int32_t kNoChunk = -7157;
inline constexpr std::int32_t kBadControl = -7300;
inline constexpr std::int32_t kUnknownRoutine = -9007;
inline constexpr std::int32_t kNotCreated = -9013;
inline constexpr std::int16_t kNoOwningType = -9060;  // thrown
}  // namespace model_error
