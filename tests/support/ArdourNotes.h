#pragma once
// The notes of an instrument track in an Ardour session, and what the simulated unit renders
// of them as a track's Output Probe keeps it (see ArdourOutputProbe.h).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ArdourOutputProbe.h"

namespace ardourtest {

struct TrackNote {
  int start, length;  // ticks
  int note;
};

// Ardour's default tempo, 120 beats a minute, and 1920 ticks a beat: an even tick count is a
// whole number of samples at 48 kHz (the sessions' rate, unless a test says another).
constexpr int kNotesRate = 48000;
constexpr int SamplesOfTicks(int ticks, int rate = kNotesRate) {
  return static_cast<int>(static_cast<long long>(ticks) * rate / 3840);
}

// `count` notes of track `track` (a range of pitches of its own), one at a time, 20 to 100
// ms long with 30 to 155 ms between them, starting and ending anywhere within a block, the
// first one at a second and a bit.
std::vector<TrackNote> NotesOf(int track, int count);
// The sample after the last note's end.
int EndOf(const std::vector<TrackNote>& notes, int rate = kNotesRate);

// The unit's rendering of the notes, as the sample at which it changes and its level.
std::vector<std::pair<int, float>> RenderedChanges(const std::vector<TrackNote>& notes, int total,
                                                   int rate = kNotesRate);

// Where the probe's record differs from the rendering of `notes`, to the sample and the
// level, on both sides, from sample 0 to `stopAt` without a jump: one line each, at most
// five changes, each starting with `name`.
std::vector<std::string> NotesNotOnTime(const std::string& name, const OutputProbeRecord& probe,
                                        const std::vector<TrackNote>& notes, int stopAt);
// How late the probe's changes came against the rendering's, change by change where their
// levels agree: offset in samples -> changes.
std::map<int, int> NoteOffsets(const OutputProbeRecord& probe, const std::vector<TrackNote>& notes, int stopAt,
                               int rate = kNotesRate);

}  // namespace ardourtest
