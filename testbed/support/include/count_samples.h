#pragma once
// For tests: signals that carry counts (streams, blocks, frames) as samples. A unit's reply
// plays only samples within 64 of full scale, so a count goes scaled by 2^-21: every count
// below 2^27 lands within that, and the scaling changes no count's rounding, so counts
// exact in float (below 2^24, half steps below 2^23) stay exact and apart.
namespace testsupport {

inline constexpr double kCountsPerSample = 2097152.0;

constexpr float SampleOfCount(double count) { return static_cast<float>(count / kCountsPerSample); }
constexpr double CountOfSample(float sample) { return static_cast<double>(sample) * kCountsPerSample; }

}  // namespace testsupport
