/*
 * Keeps the time information a plug-in gets when it asks the host, and moves it on as the chosen
 * mode says. advance and jump move the sample position and derive the quarter-note position from
 * it; query adds the sample rate and the clock. The answer points into this object, so later calls
 * change what the plug-in sees through it. Loop bounds are kept in samples.
 */
#include "HostTime.h"

#include <cmath>
#include <cstring>
#include <limits>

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
  // The flag stays up until the next advance that moves the time, so queries made in between can
  // see it.
  if (was != playing) info_.flags |= kVstTransportChanged;
}

void HostTime::setLoop(double start, double end, double sampleRate) {
  loopStart_ = start;
  loopEnd_ = end;
  info_.cycleStartPos = ppqOf(start, sampleRate);
  info_.cycleEndPos = ppqOf(end, sampleRate);
  info_.flags |= kVstCyclePosValid | kVstTransportCycleActive;
}

void HostTime::clearLoop() {
  loopStart_ = loopEnd_ = 0.0;
  info_.cycleStartPos = info_.cycleEndPos = 0.0;
  info_.flags &= ~(kVstCyclePosValid | kVstTransportCycleActive);
}

std::int32_t HostTime::framesToLoopEnd() const {
  // 0 tells the caller that no loop end lies ahead.
  if (loopEnd_ <= loopStart_ || info_.samplePos >= loopEnd_) return 0;
  // Rounded up so that a part of a frame still reaches the end: from 99.5 to 102 takes 3 frames.
  return static_cast<std::int32_t>(std::ceil(loopEnd_ - info_.samplePos));
}

VstTimeInfo* HostTime::query(double sampleRate) {
  if (mode_ == TimeMode::Null) return nullptr;
  if (mode_ == TimeMode::NanosPerCall || mode_ == TimeMode::AdvancingNanosPerCall) clockNanos_ = clock_->next();
  info_.sampleRate = sampleRate;
  info_.nanoSeconds = clockNanos_;
  if (roundingSteps_ == 0) return &info_;
  // The steps go on a copy, otherwise they would pile up in the real position with each query.
  stepped_ = info_;
  constexpr double kUp = std::numeric_limits<double>::infinity();
  for (int i = 0; i < roundingSteps_; ++i) {
    stepped_.samplePos = std::nextafter(stepped_.samplePos, kUp);
    stepped_.ppqPos = std::nextafter(stepped_.ppqPos, kUp);
    stepped_.nanoSeconds = std::nextafter(stepped_.nanoSeconds, kUp);
  }
  return &stepped_;
}

void HostTime::advance(std::int32_t frames, double sampleRate) {
  const bool moves = mode_ == TimeMode::Advancing || mode_ == TimeMode::AdvancingNanosPerCall;
  if (!moves || frames <= 0 || sampleRate <= 0.0) return;
  // Decided before the move: a position already at or past the loop's end runs on and does not
  // wrap.
  const bool beforeLoopEnd = loopEnd_ > loopStart_ && info_.samplePos < loopEnd_;
  // At speed 1, a loop from 100 to 200 and a block of 256 take position 190 to 446, and the wraps
  // bring it back to 146.
  info_.samplePos += frames * speed_;
  // Wraps as often as the block passes the loop's end (a skipped instance's whole cycle).
  while (beforeLoopEnd && info_.samplePos >= loopEnd_) info_.samplePos -= loopEnd_ - loopStart_;
  info_.ppqPos = ppqOf(info_.samplePos, sampleRate);
  if (mode_ == TimeMode::Advancing) clockNanos_ += frames * 1e9 / sampleRate / renderSpeed_;
  info_.flags &= ~kVstTransportChanged;
}

void HostTime::jump(double frames) {
  info_.samplePos += frames;
  // The sample rate comes from a query. Until there has been one, the quarter-note position waits
  // for the next advance.
  if (info_.sampleRate > 0.0) info_.ppqPos = ppqOf(info_.samplePos, info_.sampleRate);
}

bool ParseTimeMode(const char* text, TimeMode& mode) {
  static constexpr struct {
    const char* name;
    TimeMode mode;
  } kModes[] = {{"advancing", TimeMode::Advancing},
                {"frozen", TimeMode::Frozen},
                {"nanos", TimeMode::NanosPerCall},
                {"null", TimeMode::Null}};
  // Null or unknown text leaves mode as it was.
  for (const auto& entry : kModes) {
    if (text && std::strcmp(text, entry.name) == 0) {
      mode = entry.mode;
      return true;
    }
  }
  return false;
}

}  // namespace vsthost
