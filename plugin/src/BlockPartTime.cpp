#include "BlockPartTime.h"

#include "QuorvinExport.h"

QUORVIN_AUDIO_PATH VstTimeInfo TimeInfoAt(const VstTimeInfo& time, int frames) {
  VstTimeInfo moved = time;
  if (frames == 0) return moved;
  moved.samplePos += frames;
  if (time.sampleRate > 0.0) {
    const double seconds = frames / time.sampleRate;
    moved.nanoSeconds += seconds * 1e9;
    // Quarter notes at the host's tempo (beats per minute).
    if (time.tempo > 0.0) moved.ppqPos += seconds * time.tempo / 60.0;
  }
  return moved;
}
