#pragma once
// A MusE project file (.med, as MusE 4.1 saves one): a stereo wave track playing a clip from
// the start of the timeline through one Quorvin FX, whose state is the bank chunk given, into
// the output "Out 1"; the song's range (its left and right locators, which a bounce renders)
// from the start to `rangeTicks`. MusE counts the timeline in ticks of 384 a quarter note at
// 120 quarters a minute: a tick is 62.5 frames at 48 kHz.
#include <string>
#include <vector>

namespace musetest {

struct MuseProjectPlan {
  int sampleRate = 48000;
  std::string clipFile;  // an absolute path
  long clipFrames = 0;
  std::vector<unsigned char> effectChunk;
  long rangeTicks = 0;
};

// The frames a span of `ticks` lasts at `sampleRate` (a tick count that gives whole frames):
// 384 ticks a quarter note of 500000 microseconds.
constexpr long MuseTicksToFrames(long ticks, int sampleRate) {
  return ticks * 500000L * sampleRate / (384L * 1000000L);
}

std::string MuseProjectXml(const MuseProjectPlan& plan);

}  // namespace musetest
