#pragma once
// The library's time information in the shape the simulated unit's codec decodes.
#include "codec/Datagrams.h"
#include "vst/vst24.h"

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
