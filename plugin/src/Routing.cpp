/*
 * Translates a routing and a MIDI target between their numbers, the host's 0 to 1 parameter
 * values, the single byte that carries both, and display texts. The traits of the build set the
 * number of steps and the limits.
 */
#include "Routing.h"

namespace {

// Indexed by the routing number, so the order matters.
constexpr const char* kRoutingTexts[] = {"Chan  1", "Chan  2", "Chan  3",  "Chan  4",  "Chan  5", "Chan  6", "Chan  7",
                                         "Chan  8", "Chan  9", "Chan 10",  "Chan 11",  "Chan 12", "Chan 13", "Chan 14",
                                         "Chan 15", "Chan 16", "Fx Bus 1", "Fx Bus 2", "Master",  "Entire"};
constexpr const char* kTargetTexts[] = {"Source", "FX A", "FX B", "FX C", "Mix"};
constexpr int kMasterDestination = 31;

}  // namespace

// The destination fills the low five bits and the target the three above: target 2 with routing 5
// gives 2 * 32 + 5 = 69.
std::uint8_t RoutingByte(const QuorvinBuildTraits& build, int routing, int midiTarget) {
  if (routing == kRoutingEntireUnit) return 255;
  const int destination = routing == kRoutingMaster ? kMasterDestination : routing;
  int target = midiTarget;
  // Only an unset target is promoted; one given by the caller stays.
  if (target == 0 && routing >= build.targetPromotedFromRouting) target = 1;
  return static_cast<std::uint8_t>(target * 32 + destination);
}

int RoutingFromParameter(const QuorvinBuildTraits& build, float value) {
  // 1.0 would multiply out to routingSteps itself, so the top end is set apart.
  if (value >= 1.0f) return build.maxParameterRouting;
  if (value < 0.0f) return 0;
  return static_cast<int>(value * static_cast<float>(build.routingSteps));
}

int TargetFromParameter(const QuorvinBuildTraits& build, float value) {
  if (value >= 1.0f) return kMaxMidiTarget;
  if (value < 0.0f) return build.minParameterTarget;
  const int target = static_cast<int>(value * static_cast<float>(build.targetSteps));
  return target < build.minParameterTarget ? build.minParameterTarget : target;
}

float ParameterFromRouting(const QuorvinBuildTraits& build, int routing) {
  // The half step aims at the middle of a step, so that rounding cannot slip into the one below:
  // with 20 steps, routing 7 gives 0.375, which reads back as 7.5 and truncates to 7.
  return (static_cast<float>(routing) + 0.5f) / static_cast<float>(build.routingSteps);
}

float ParameterFromTarget(const QuorvinBuildTraits& build, int target) {
  return (static_cast<float>(target) + 0.5f) / static_cast<float>(build.targetSteps);
}

const char* RoutingText(int routing) {
  return routing >= 0 && routing <= kRoutingEntireUnit ? kRoutingTexts[routing] : nullptr;
}

const char* TargetText(int target) { return target >= 0 && target <= kMaxMidiTarget ? kTargetTexts[target] : nullptr; }

const char* AudioText(bool enabled) { return enabled ? "Enabled" : "Disabled"; }
