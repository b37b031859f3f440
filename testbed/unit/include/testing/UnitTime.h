#pragma once
// For tests: a host's time information in the shape the simulated unit's codec decodes,
// to compare what a client sent with what the unit received.
#include "codec/Datagrams.h"
#include "vst/vst24.h"

namespace simunit {

inline unitcodec::TimeInfo AsUnitTime(const VstTimeInfo& t) {
  return {t.samplePos,
          t.sampleRate,
          t.nanoSeconds,
          t.ppqPos,
          t.tempo,
          t.barStartPos,
          t.cycleStartPos,
          t.cycleEndPos,
          t.timeSigNumerator,
          t.timeSigDenominator,
          t.smpteOffset,
          t.smpteFrameRate,
          t.samplesToNextClock,
          t.flags};
}

}  // namespace simunit
