// The three VST parameters: destination, MIDI target and the audio switch.
#include <cmath>
#include <cstdio>

#include "Quorvin.h"
#include "Routing.h"

namespace {

enum Parameter { kParamRouting = 0, kParamTarget = 1, kParamAudio = 2 };

// Parameter texts are written whole (hosts pass far more than the published 8
// characters), never more than the text and its terminator.
void WriteParameterText(char* to, const char* text) {
  if (to && text) std::snprintf(to, 64, "%s", text);
}

}  // namespace

void Quorvin::setParameter(VstInt32 index, float value) {
  if (index < 0 || index >= kNumParams) return;
  // A NaN has no place on any parameter's scale and would reach an integer conversion.
  if (std::isnan(value)) return;
  if (onGuiThread()) {
    auto lock = lockState();
    applyParameter(index, value);
    return;
  }
  // Automation often arrives on the audio thread: the audio path takes the value at
  // once, the channel checks, patch reads and refreshes wait for the GUI side.
  pendingValues_[static_cast<std::size_t>(index)] = value;
  pendingParameters_.fetch_or(1u << index);
  switch (index) {
    case kParamRouting:
      settings_.setRouting(static_cast<std::uint8_t>(RoutingFromParameter(kBuild, value)));
      break;
    case kParamTarget: {
      int target = TargetFromParameter(kBuild, value);
      if (target == 0 && kBuild.minParameterTarget > 0) target = 1;
      settings_.setMidiTarget(static_cast<std::uint8_t>(target));
      break;
    }
    default:
      settings_.setAudioEnabled(value >= 0.5f);
      break;
  }
}

void Quorvin::applyParameter(int index, float value) {
  switch (index) {
    case kParamRouting:
      setRouting(RoutingFromParameter(kBuild, value));
      break;
    case kParamTarget:
      setMidiTarget(TargetFromParameter(kBuild, value));
      break;
    case kParamAudio:
      setAudioEnabled(value >= 0.5f);
      break;
    default:
      break;
  }
}

void Quorvin::applyPendingParameters() {
  const unsigned pending = pendingParameters_.load();
  if (!pending) return;
  for (int index = 0; index < kNumParams; ++index) {
    const unsigned bit = 1u << index;
    if (!(pending & bit)) continue;
    // Cleared before the value is read: a value set meanwhile raises the bit again and
    // is applied at the next tick instead of being lost.
    pendingParameters_.fetch_and(~bit);
    const float value = pendingValues_[static_cast<std::size_t>(index)];
    applyParameter(index, value);
  }
  publishSettings();
}

float Quorvin::getParameter(VstInt32 index) {
  if (index < 0 || index >= kNumParams) return 0.0f;
  if (pendingParameters_.load() & (1u << index)) return pendingValues_[static_cast<std::size_t>(index)];
  // The published word mirrors the record and needs no lock on the audio thread.
  const StreamSettingsValue value = settings_.load();
  switch (index) {
    case kParamRouting:
      return ParameterFromRouting(kBuild, value.routing);
    case kParamTarget:
      return ParameterFromTarget(kBuild, value.midiTarget);
    default:
      return value.audioEnabled ? 1.0f : 0.0f;
  }
}

void Quorvin::getParameterName(VstInt32 index, char* text) {
  switch (index) {
    case kParamRouting:
      WriteParameterText(text, kBuild.routingParameterName);
      break;
    case kParamTarget:
      WriteParameterText(text, kBuild.targetParameterName);
      break;
    case kParamAudio:
      WriteParameterText(text, "Audio");
      break;
    default:
      break;
  }
}

void Quorvin::getParameterDisplay(VstInt32 index, char* text) {
  // From the published word, as getParameter: the editor holds the state lock while a
  // pop-up menu waits for a person, and a host may ask from any thread meanwhile.
  const StreamSettingsValue value = settings_.load();
  switch (index) {
    case kParamRouting:
      WriteParameterText(text, RoutingText(value.routing));
      break;
    case kParamTarget:
      WriteParameterText(text, TargetText(value.midiTarget));
      break;
    case kParamAudio:
      WriteParameterText(text, AudioText(value.audioEnabled));
      break;
    default:
      break;
  }
}

void Quorvin::getParameterLabel(VstInt32 index, char* text) {
  if (index >= 0 && index < kNumParams) WriteParameterText(text, "");
}
