#include "HostTime.h"

#include <cstring>

namespace vsthost {

HostTime::HostTime() {
  info_.tempo = 120.0;
  info_.timeSigNumerator = 4;
  info_.timeSigDenominator = 4;
  info_.flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
}

void HostTime::setPlaying(bool playing) {
  bool was = (info_.flags & kVstTransportPlaying) != 0;
  if (playing)
    info_.flags |= kVstTransportPlaying;
  else
    info_.flags &= ~kVstTransportPlaying;
  if (was != playing) info_.flags |= kVstTransportChanged;
}

VstTimeInfo* HostTime::query(double sampleRate) {
  if (mode_ == TimeMode::Null) return nullptr;
  if (mode_ == TimeMode::NanosPerCall || mode_ == TimeMode::AdvancingNanosPerCall) clockNanos_ = clock_->next();
  info_.sampleRate = sampleRate;
  info_.nanoSeconds = clockNanos_;
  return &info_;
}

void HostTime::advance(std::int32_t frames, double sampleRate) {
  const bool moves = mode_ == TimeMode::Advancing || mode_ == TimeMode::AdvancingNanosPerCall;
  if (!moves || frames <= 0 || sampleRate <= 0.0) return;
  info_.samplePos += frames;
  info_.ppqPos = info_.samplePos / sampleRate * info_.tempo / 60.0;
  if (mode_ == TimeMode::Advancing) clockNanos_ += frames * 1e9 / sampleRate;
  info_.flags &= ~kVstTransportChanged;
}

bool ParseTimeMode(const char* text, TimeMode& mode) {
  static constexpr struct {
    const char* name;
    TimeMode mode;
  } kModes[] = {{"advancing", TimeMode::Advancing},
                {"frozen", TimeMode::Frozen},
                {"nanos", TimeMode::NanosPerCall},
                {"null", TimeMode::Null}};
  for (const auto& entry : kModes) {
    if (text && std::strcmp(text, entry.name) == 0) {
      mode = entry.mode;
      return true;
    }
  }
  return false;
}

}  // namespace vsthost
